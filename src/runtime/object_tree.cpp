/*
 * Turns script paths into normalised slash-separated paths and finds, creates, moves and removes
 * nodes by them. Lookups first walk the groups before the last "/" by a linear scan of child
 * lists. They then find the last component by mode: leaves through the parent's sorted hash index,
 * groups and either kind through the child list. CreateChild puts each new node into both the
 * index and the order-key list. RemoveNode takes it out of both, and every structural change bumps
 * one counter shared by all trees.
 */
#include "runtime/object_tree.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/dbcs.h"
#include "base/murmur_hash.h"
#include "runtime/error_report.h"

namespace corvane {
namespace {

constexpr runtime::ErrorId kOutOfMemory = 100010;
constexpr runtime::ErrorId kMissingGroup = 100230;
constexpr runtime::ErrorId kSpaceInName = 100242;
constexpr runtime::ErrorId kNoName = 900020;

// Steps one whole character at a time, so a trail byte of a two-byte character that equals '.',
// '/' or ':' does not count. Only a one-byte '.', '/' or ':' sends a path through the full
// component walk.
bool HasSpecialCharacter(std::string_view path) {
  for (size_t i = 0; i < path.size(); i += CharLengthAt(path, i)) {
    if (CharLengthAt(path, i) == 1 && (path[i] == '.' || path[i] == '/' || path[i] == ':'))
      return true;
  }
  return false;
}

// An empty base leaves the path as given, with no leading "/".
std::string JoinBase(std::string_view base, std::string_view path) {
  if (base.empty()) return std::string(path);
  std::string out(base);
  out.push_back('/');
  out.append(path);
  return out;
}

// Copies the components of a working text, dropping "./" and folding "x/../".
bool WalkComponents(const std::string& working, bool allow_spaces, std::string* out) {
  // component_starts lets a ".." undo the last copied component by cutting *out back to where that
  // component began.
  out->clear();
  std::vector<size_t> component_starts;  // where each copied component begins in *out
  size_t pos = 0;
  while (pos < working.size()) {
    if (working[pos] == '/') {  // runs of "/" are copied as they are
      out->push_back('/');
      ++pos;
      continue;
    }
    size_t end = FindSingleByte(working, '/', pos);
    bool slash_follows = end != std::string::npos;
    if (!slash_follows) end = working.size();
    std::string_view component(working.data() + pos, end - pos);
    // The space check runs on every component, including "." and "..", before any folding.
    if (!allow_spaces && FindSingleByte(component, ' ') != std::string_view::npos) {
      runtime::ReportScriptError(kSpaceInName, true, {working});
      return false;
    }
    // Only a "." or ".." followed by "/" is folded; a final "." or ".." is copied as a name.
    // Example: "a/./b/../c" copies "a/", skips "./", copies "b/", cuts it again on "../" and
    // copies "c", giving "a/c".
    if (slash_follows && component == ".") {
      pos = end + 1;
    } else if (slash_follows && component == "..") {
      // A ".." with nothing left to undo is dropped, so the result never climbs above its start.
      if (!component_starts.empty()) {
        out->resize(component_starts.back());
        component_starts.pop_back();
      }
      pos = end + 1;
    } else {
      component_starts.push_back(out->size());
      out->append(component);
      if (slash_follows) out->push_back('/');
      pos = slash_follows ? end + 1 : end;
    }
  }
  return true;
}

// Marks the path as a group when it ends in a real "/", and removes that one slash.
void DropTrailingSlash(NormalisedPath* out) {
  if (!out->path.empty() && out->path.back() == '/') {
    // A trailing "/" could be the trail byte of a two-byte character; only a real one counts.
    if (FindLastSingleByte(out->path, '/') == out->path.size() - 1) {
      out->path.pop_back();
      out->is_group = true;
    }
  }
}

bool NameEquals(const ObjectNode* node, std::string_view name) {
  return node->name == name;
}

// A group child of node named name: a linear scan, since groups are few.
ObjectNode* FindGroupChild(const ObjectNode* node, std::string_view name, uint32_t hash) {
  // Group keys carry kGroupKeyBit, so a leaf with the same name hash never matches here.
  uint32_t key = hash | kGroupKeyBit;
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    ++TreeStats().probes;
    // Names are compared only when keys are equal; an equal key with a different name counts as a
    // collision.
    if (child->key != key) continue;
    if (NameEquals(child, name)) return child;
    ++TreeStats().hash_collisions;
  }
  return nullptr;
}

// Scans only the bucket of the hash's top byte, which holds the index's keys with that top byte in
// ascending order. A leaf hash has bit 31 clear and lands in buckets 0..127. Group keys have that
// bit set and sit in 128..255, so a leaf lookup never meets a group.
ObjectNode* FindLeafChild(const ObjectNode* node, std::string_view name, uint32_t hash) {
  // No index means this parent has never had a child created under it.
  if (!node->index) return nullptr;
  const ObjectIndex& index = *node->index;
  uint32_t bucket = hash >> 24;
  uint32_t first = index.bucket_starts[bucket];
  uint32_t end = first + index.bucket_counts[bucket];
  for (uint32_t i = first > 0 ? first - 1 : 0; i < end; ++i) {
    ++TreeStats().probes;
    if (index.keys[i] != hash) continue;
    if (NameEquals(index.nodes[i], name)) return index.nodes[i];
    ++TreeStats().hash_collisions;
  }
  return nullptr;
}

ObjectNode* FindAnyChild(const ObjectNode* node, std::string_view name, uint32_t hash) {
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    ++TreeStats().probes;
    // Masks out the group bit, so the first node of that name in order-key order matches, group or
    // leaf.
    if ((child->key & ~kGroupKeyBit) != hash) continue;
    if (NameEquals(child, name)) return child;
    ++TreeStats().hash_collisions;
  }
  return nullptr;
}

// Walks every component before the last "/" through group children. Returns the group that
// holds the last component and sets *last to it; nullptr with *missing set when a group is absent.
ObjectNode* WalkGroups(ObjectNode* root, std::string_view path, std::string_view* last,
                       std::string_view* missing) {
  // Example: "a/b/c" finds group a under root, then group b under a, and sets *last to "c". A path
  // without "/" returns root itself with *last as the whole path.
  ObjectNode* node = root;
  size_t pos = 0;
  for (;;) {
    size_t slash = FindSingleByte(path, '/', pos);
    if (slash == std::string_view::npos) break;
    std::string_view component = path.substr(pos, slash - pos);
    node = FindGroupChild(node, component, ObjectNameHash(component));
    if (!node) {
      *missing = component;
      return nullptr;
    }
    pos = slash + 1;
  }
  *last = path.substr(pos);
  return node;
}

// Keeps each bucket sorted. It finds the first key in the bucket not less than the new one, shifts
// every later entry up by one and grows the start of each later bucket. Example: with two entries
// in bucket 3 at 0..1 and one in bucket 5 at 2, a new bucket-3 key moves the bucket-5 entry to 3.
// bucket_starts[4..256] then each grow by one. CreateChild checks index_count against kMaxChildren
// first.
void InsertIntoIndex(ObjectNode* parent, ObjectNode* node) {
  ObjectIndex& index = *parent->index;
  uint32_t bucket = node->key >> 24;
  uint32_t pos = index.bucket_starts[bucket];
  uint32_t end = pos + index.bucket_counts[bucket];
  while (pos < end && index.keys[pos] < node->key) ++pos;
  std::move_backward(index.keys + pos, index.keys + parent->index_count,
                     index.keys + parent->index_count + 1);
  std::move_backward(index.nodes + pos, index.nodes + parent->index_count,
                     index.nodes + parent->index_count + 1);
  index.keys[pos] = node->key;
  index.nodes[pos] = node;
  // b runs through 256, so the total kept in bucket_starts[256] grows too.
  for (uint32_t b = bucket + 1; b <= 256; ++b) ++index.bucket_starts[b];
  ++index.bucket_counts[bucket];
  ++parent->index_count;
}

// Matches both key and node pointer, so another node with an equal key stays. The tail shifts
// down, and the freed last slot is cleared.
void RemoveFromIndex(ObjectNode* parent, ObjectNode* node) {
  if (!parent->index) return;
  ObjectIndex& index = *parent->index;
  uint32_t bucket = node->key >> 24;
  uint32_t first = index.bucket_starts[bucket];
  uint32_t end = first + index.bucket_counts[bucket];
  for (uint32_t i = first; i < end; ++i) {
    if (index.keys[i] != node->key || index.nodes[i] != node) continue;
    std::move(index.keys + i + 1, index.keys + parent->index_count, index.keys + i);
    std::move(index.nodes + i + 1, index.nodes + parent->index_count, index.nodes + i);
    --parent->index_count;
    index.keys[parent->index_count] = 0;
    index.nodes[parent->index_count] = nullptr;
    for (uint32_t b = bucket + 1; b <= 256; ++b) --index.bucket_starts[b];
    --index.bucket_counts[bucket];
    return;
  }
}

// Inserts before the first child with a greater order key, so equal keys keep insertion order.
void LinkIntoChildList(ObjectNode* parent, ObjectNode* node) {
  // The scan goes past equal keys too. Example: for keys 1, 2, 2, 5, a new node with key 2 goes in
  // just before 5.
  ObjectNode* next = parent->first_child;
  while (next && next->order_key <= node->order_key) next = next->next_sibling;
  node->parent = parent;
  node->next_sibling = next;
  // With no greater key found, the node goes at the tail, after last_child.
  node->prev_sibling = next ? next->prev_sibling : parent->last_child;
  if (node->prev_sibling) {
    node->prev_sibling->next_sibling = node;
  } else {
    parent->first_child = node;
  }
  if (next) {
    next->prev_sibling = node;
  } else {
    parent->last_child = node;
  }
  ++parent->child_count;
}

// Leaves node->parent set. RemoveNode clears it afterwards, while ReinsertNode links the node
// again under the parent it is given.
void UnlinkFromChildList(ObjectNode* node) {
  ObjectNode* parent = node->parent;
  if (node->prev_sibling) {
    node->prev_sibling->next_sibling = node->next_sibling;
  } else if (parent) {
    parent->first_child = node->next_sibling;
  }
  if (node->next_sibling) {
    node->next_sibling->prev_sibling = node->prev_sibling;
  } else if (parent) {
    parent->last_child = node->prev_sibling;
  }
  node->prev_sibling = node->next_sibling = nullptr;
  if (parent) --parent->child_count;
}

}  // namespace

namespace {
// One counter for all trees, bumped by CreateChild, RemoveNode and ReinsertNode.
uint64_t g_structure_version = 0;
}

uint64_t TreeStructureVersion() {
  return g_structure_version;
}

ObjectTreeStats& TreeStats() {
  // A single function-local instance, built on first use and shared by every tree.
  static ObjectTreeStats stats;
  return stats;
}

// Masked to 31 bits so that bit 31 stays free for kGroupKeyBit in node keys.
uint32_t ObjectNameHash(std::string_view name) {
  return MurmurHash2(name.data(), name.size()) & 0x7fffffffu;
}

bool NormalisePath(std::string_view path, std::string_view base, bool allow_spaces,
                   NormalisedPath* out) {
  out->is_group = false;
  // Fast path: a path with no one-byte '.', '/' or ':' is one plain name, joined to base without
  // folding. An empty path with base "x" gives "x/", which DropTrailingSlash turns into group "x".
  if (!HasSpecialCharacter(path)) {
    out->path = JoinBase(base, path);
    // Spaces are refused here as well as on the full walk: a name with a space is never valid.
    if (!allow_spaces && FindSingleByte(path, ' ') != std::string_view::npos) {
      runtime::ReportScriptError(kSpaceInName, true, {out->path});
      return false;
    }
    DropTrailingSlash(out);
    return true;
  }
  std::string working;
  // A leading ':' starts from the root and ignores base, and one "/" right after it is skipped
  // too. Example: both ":/a/b" and ":a/b" give "a/b".
  if (path[0] == ':') {
    working = std::string(path.substr(path.size() > 1 && path[1] == '/' ? 2 : 1));
  } else {
    if (path[0] == '/') path.remove_prefix(1);  // a leading "/" does not make a path absolute
    working = JoinBase(base, path);
  }
  // On a refused space, out->path may hold a partial walk; callers go by the false result.
  if (!WalkComponents(working, allow_spaces, &out->path)) return false;
  DropTrailingSlash(out);
  return true;
}

// Every group on the way must exist. A missing one gives nullptr without a report, unlike
// ResolveParent.
ObjectNode* Resolve(ObjectNode* root, std::string_view path, ResolveMode mode) {
  ++TreeStats().lookups;
  std::string_view last, missing;
  ObjectNode* parent = WalkGroups(root, path, &last, &missing);
  if (!parent) return nullptr;
  uint32_t hash = ObjectNameHash(last);
  switch (mode) {
    case ResolveMode::kLeaf:
      return FindLeafChild(parent, last, hash);
    case ResolveMode::kGroup:
      return FindGroupChild(parent, last, hash);
    case ResolveMode::kAny:
      return FindAnyChild(parent, last, hash);
  }
  // Reached only with a mode value outside the three named ones.
  return nullptr;
}

ObjectNode* ResolveParent(ObjectNode* root, std::string_view path) {
  ++TreeStats().lookups;
  std::string_view last, missing;
  ObjectNode* parent = WalkGroups(root, path, &last, &missing);
  if (!parent) runtime::ReportScriptError(kMissingGroup, true, {missing});
  return parent;
}

// The index is allocated on the parent's first child. It holds kMaxChildren entries for groups and
// leaves together, so that many children of any mix fill it.
ObjectNode* CreateChild(ObjectNode* parent, std::string_view name, bool is_group,
                        int64_t order_key) {
  if (!parent->index) {
    parent->index.reset(new (std::nothrow) ObjectIndex());
    parent->index_count = 0;
  }
  // A full index is reported like an allocation failure instead of writing past it.
  if (!parent->index || parent->index_count >= kMaxChildren) {
    runtime::ReportScriptError(kOutOfMemory, true);
    return nullptr;
  }
  auto* node = new (std::nothrow) ObjectNode();
  if (!node) {
    runtime::ReportScriptError(kOutOfMemory, true);
    return nullptr;
  }
  node->name = std::string(name);
  node->is_group = is_group;
  // The stored key is exactly what lookups compare: the name hash, plus the group bit for a group.
  node->key = ObjectNameHash(name) | (is_group ? kGroupKeyBit : 0);
  node->order_key = order_key;
  // Index and child list are both updated before the version changes, so a walk that sees the new
  // version finds the node in both.
  InsertIntoIndex(parent, node);
  LinkIntoChildList(parent, node);
  ++g_structure_version;
  return node;
}

// The name is the text after the last real "/", found with FindLastSingleByte so that a trail byte
// is never taken for a slash. Example: "a/b" creates b under group a.
ObjectNode* CreateNode(ObjectNode* root, std::string_view path, bool is_group, int64_t order_key) {
  if (path.empty()) {
    runtime::ReportScriptError(kNoName, true);
    return nullptr;
  }
  ObjectNode* parent = ResolveParent(root, path);
  if (!parent) return nullptr;
  size_t slash = FindLastSingleByte(path, '/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return CreateChild(parent, name, is_group, order_key);
}

// A node without a parent, such as a root or a node already removed, is left as it is. Its own
// children stay attached to it.
void RemoveNode(ObjectNode* node) {
  if (!node->parent) return;
  RemoveFromIndex(node->parent, node);
  UnlinkFromChildList(node);
  node->parent = nullptr;
  ++g_structure_version;
}

// Recurses through every descendant depth-first, so the recursion is as deep as the subtree.
// next_sibling is read before each call because the child is freed inside it.
void DestroyNode(ObjectNode* node) {
  if (!node) return;
  ObjectNode* child = node->first_child;
  while (child) {
    ObjectNode* next = child->next_sibling;
    DestroyNode(child);
    child = next;
  }
  delete node;
}

// Only the child list changes; the index key depends on name and kind, not on the order key.
void ReinsertNode(ObjectNode* parent, ObjectNode* node, int64_t order_key) {
  UnlinkFromChildList(node);
  node->order_key = order_key;
  LinkIntoChildList(parent, node);
  ++g_structure_version;
}

ObjectNode* NthChild(const ObjectNode* node, int64_t n) {
  if (n < 1) return nullptr;
  // Takes n - 1 steps from the head. Example: n = 3 gives the third child, and a list of two gives
  // nullptr.
  ObjectNode* child = node->first_child;
  while (child && --n > 0) child = child->next_sibling;
  return child;
}

// The root's key is the group bit with hash 0, and its deleter is DestroyNode, so dropping the
// pointer frees the whole tree.
std::unique_ptr<ObjectNode, void (*)(ObjectNode*)> MakeRootNode() {
  auto* root = new ObjectNode();
  root->is_group = true;
  root->key = kGroupKeyBit;
  return {root, &DestroyNode};
}

}  // namespace corvane
