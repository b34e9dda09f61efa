// The named object tree: layers, script tasks, sounds and menus each live in a tree of this kind.
// Scripts address objects by slash-separated paths relative to a base path. Children of a node are
// kept in a list ordered by a 64-bit order key and in a per-parent index of name hashes, bucketed
// by the hash's top byte, so that a group with thousands of leaves resolves in a few probes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

constexpr uint32_t kGroupKeyBit = 0x80000000u;
constexpr int kMaxChildren = 4096;

// The per-parent index of children's keys, allocated with the first child.
struct ObjectIndex {
  uint32_t keys[kMaxChildren] = {};
  struct ObjectNode* nodes[kMaxChildren] = {};
  uint16_t bucket_starts[257] = {};  // entries whose key's top byte is below b; [256] = count
  uint16_t bucket_counts[256] = {};
};

struct ObjectNode {
  ObjectNode* first_child = nullptr;
  ObjectNode* last_child = nullptr;
  ObjectNode* prev_sibling = nullptr;
  ObjectNode* next_sibling = nullptr;
  ObjectNode* parent = nullptr;
  std::string name;  // the last path component (code page 932 bytes)
  uint32_t key = 0;  // bit 31: group; bits 0..30: name hash
  std::unique_ptr<ObjectIndex> index;
  uint32_t index_count = 0;
  uint32_t child_count = 0;
  int64_t order_key = 0;
  bool is_group = false;
  void* record = nullptr;  // the owning subsystem's record
};

// Name hash: MurmurHash2 (seed 0) masked to 31 bits.
uint32_t ObjectNameHash(std::string_view name);

struct NormalisedPath {
  std::string path;
  bool is_group = false;  // the path ended in "/"
};

enum class ResolveMode { kLeaf = 0, kGroup = 1, kAny = 2 };

// Lookup statistics for the developer tools.
struct ObjectTreeStats {
  uint64_t lookups = 0;
  uint64_t probes = 0;
  uint64_t hash_collisions = 0;  // equal hash, different name
};
ObjectTreeStats& TreeStats();

// Normalises path against base. False after reporting 100242 (space in a component while spaces
// are not allowed).
bool NormalisePath(std::string_view path, std::string_view base, bool allow_spaces,
                   NormalisedPath* out);

// Resolves a normalised path from root; nullptr when any component is missing.
ObjectNode* Resolve(ObjectNode* root, std::string_view path, ResolveMode mode);

// The group named by every component but the last; nullptr after reporting 100230.
ObjectNode* ResolveParent(ObjectNode* root, std::string_view path);

// Creates a node under the resolved parent (no check for an existing child of that name).
// nullptr after reporting 900020 (no name), 100230 (missing group) or 100010 (the parent's index
// is full or memory ran out).
ObjectNode* CreateNode(ObjectNode* root, std::string_view path, bool is_group, int64_t order_key);

// Takes the node out of its parent's index and child list. The caller then frees its record and
// the node (DestroyNode).
void RemoveNode(ObjectNode* node);

// Creates a child of parent directly by name, without path resolution: start-up uses it for nodes
// such as the task tree's unnamed group. nullptr after reporting 100010.
ObjectNode* CreateChild(ObjectNode* parent, std::string_view name, bool is_group,
                        int64_t order_key);

// Frees a node that is no longer linked, and every node below it. The record pointers of the
// nodes below are not freed: the owning subsystem walks and frees them first when it has any.
void DestroyNode(ObjectNode* node);

// Moves a node to a new order key among its siblings.
void ReinsertNode(ObjectNode* parent, ObjectNode* node, int64_t order_key);

// A counter that changes whenever any child list of any tree changes (create, remove, reinsert).
// A walk that sees it unchanged may step to a neighbour instead of counting from the head again.
uint64_t TreeStructureVersion();

// The n-th child from the head of the child list (n from 1), or nullptr.
ObjectNode* NthChild(const ObjectNode* node, int64_t n);

// A root node for a new tree.
std::unique_ptr<ObjectNode, void (*)(ObjectNode*)> MakeRootNode();

}  // namespace corvane
