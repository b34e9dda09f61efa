/*
 * Exercises the object tree of named leaves and groups hanging from a root. The cases cover path
 * normalisation against a base, creating and resolving nodes through groups, ordering of the child
 * list by key, removal, the sorted per-parent index, the global structure version, a full group
 * and name-hash collisions. Errors are read from the runtime error report, which is reset around
 * every test and between expectations inside one. A node leaves the tree through RemoveNode and is
 * freed afterwards with DestroyNode.
 */
#include "runtime/object_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/platform.h"
#include "runtime/error_report.h"
#include "support/quiet_headless.h"

namespace corvane {
namespace {

class ObjectTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::ResetErrorReporting(); }
  void TearDown() override { runtime::ResetErrorReporting(); }

  // Returns the id of the first error reported since the last reset, or 0 when none was.
  int LastErrorId() { return runtime::AnyErrorReported() ? runtime::FirstError().id : 0; }

  // Children's names from the head of the child list.
  static std::string Order(const ObjectNode* parent) {
    std::string out;
    // Follows first_child and then next_sibling, writing a comma after every name, for example
    // "b,a,c,d,".
    for (auto* c = parent->first_child; c; c = c->next_sibling) out += c->name + ",";
    return out;
  }

  // Checks the index invariants: it holds exactly the children, sorted, with consistent buckets.
  static void ExpectIndexConsistent(const ObjectNode* parent) {
    ASSERT_EQ(parent->index_count, parent->child_count);
    // With no index, only the counts are checked.
    if (!parent->index) return;
    const ObjectIndex& index = *parent->index;
    // Buckets lie back to back: bucket b holds the keys whose top byte is b and starts where the
    // previous bucket ended, and bucket_starts has a 257th entry equal to the count. The order
    // check also spans bucket borders, so the whole keys array is non-decreasing. Slots past the
    // count, up to kMaxChildren, must be null.
    uint32_t start = 0;
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(index.bucket_starts[b], start) << "bucket " << b;
      for (uint32_t i = start; i < start + index.bucket_counts[b]; ++i) {
        ASSERT_EQ(index.keys[i] >> 24, uint32_t(b));
        ASSERT_EQ(index.keys[i], index.nodes[i]->key);
        if (i > 0) {
          ASSERT_LE(index.keys[i - 1], index.keys[i]);
        }
      }
      start += index.bucket_counts[b];
    }
    ASSERT_EQ(index.bucket_starts[256], parent->index_count);
    for (uint32_t i = parent->index_count; i < kMaxChildren; ++i) {
      ASSERT_EQ(index.nodes[i], nullptr);
    }
  }

  corvane::testing::QuietHeadless headless_;
  // The root comes with its own deleter from MakeRootNode and is freed with the fixture.
  std::unique_ptr<ObjectNode, void (*)(ObjectNode*)> root_ = MakeRootNode();
};

TEST_F(ObjectTreeTest, NormalisesPathsAgainstBase) {
  struct Case {
    const char* path;
    const char* base;
    const char* expected;
    bool group;
  } cases[] = {
      {"a/b/../c", "", "a/c", false},
      {"./x", "", "x", false},
      {"x/", "", "x", true},
      {"x", "W0", "W0/x", false},
      {"/x", "W0", "W0/x", false},  // a leading "/" is not absolute
      {":/x/y", "W0", "x/y", false},
      {":x/y", "W0", "x/y", false},
      {"../x", "W0/sub", "W0/x", false},
      {"a/..", "", "a/..", false},  // a final ".." without "/" is copied
      {"a//b", "", "a//b", false},  // runs of "/" stay
      {"..", "", "..", false},
      {"../../x", "", "x", false},  // nothing left to remove
      {"a/b/", "W0", "W0/a/b", true},
      {"\x83/x", "", "\x83/x", false},  // trail byte "/" is part of the character
  };
  // A trailing "/" marks a group and is removed from the path, and ":" drops the base. ".." is
  // applied after the base is joined, so "../x" against "W0/sub" loses "sub" and gives "W0/x".
  for (const auto& c : cases) {
    NormalisedPath out;
    ASSERT_TRUE(NormalisePath(c.path, c.base, false, &out)) << c.path;
    EXPECT_EQ(out.path, c.expected) << c.path << " against " << c.base;
    EXPECT_EQ(out.is_group, c.group) << c.path;
  }
}

// The third argument allows spaces; without it, a space anywhere in the name reports 100242, with
// or without a base.
TEST_F(ObjectTreeTest, SpaceInNameFailsUnlessAllowed) {
  NormalisedPath out;
  EXPECT_FALSE(NormalisePath("a b/c", "W0", false, &out));
  EXPECT_EQ(LastErrorId(), 100242);
  runtime::ResetErrorReporting();
  EXPECT_FALSE(NormalisePath("a b", "", false, &out));
  EXPECT_EQ(LastErrorId(), 100242);
  runtime::ResetErrorReporting();
  ASSERT_TRUE(NormalisePath("a b/c", "W0", true, &out));
  EXPECT_EQ(out.path, "W0/a b/c");
  EXPECT_FALSE(runtime::AnyErrorReported());
}

// Resolve's mode filters by kind, so kGroup does not find the leaf bg. Unlike a failed lookup,
// creating under a group that does not exist reports 100230, and an empty path reports 900020.
TEST_F(ObjectTreeTest, CreatesAndResolvesThroughGroups) {
  ObjectNode* w0 = CreateNode(root_.get(), "W0", true, 0);
  ASSERT_NE(w0, nullptr);
  ObjectNode* leaf = CreateNode(root_.get(), "W0/bg", false, 5);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->parent, w0);
  EXPECT_EQ(Resolve(root_.get(), "W0/bg", ResolveMode::kLeaf), leaf);
  EXPECT_EQ(Resolve(root_.get(), "W0/bg", ResolveMode::kAny), leaf);
  EXPECT_EQ(Resolve(root_.get(), "W0/bg", ResolveMode::kGroup), nullptr);
  EXPECT_EQ(Resolve(root_.get(), "W1/bg", ResolveMode::kLeaf), nullptr);
  EXPECT_FALSE(runtime::AnyErrorReported());  // a failed lookup is not an error

  EXPECT_EQ(CreateNode(root_.get(), "W1/bg", false, 0), nullptr);
  EXPECT_EQ(LastErrorId(), 100230);
  runtime::ResetErrorReporting();
  EXPECT_EQ(CreateNode(root_.get(), "", false, 0), nullptr);
  EXPECT_EQ(LastErrorId(), 900020);
}

TEST_F(ObjectTreeTest, GroupAndLeafOfSameNameAreDistinct) {
  ObjectNode* group = CreateNode(root_.get(), "x", true, 0);
  ObjectNode* leaf = CreateNode(root_.get(), "x", false, 0);
  EXPECT_NE(group, leaf);
  EXPECT_EQ(Resolve(root_.get(), "x", ResolveMode::kLeaf), leaf);
  EXPECT_EQ(Resolve(root_.get(), "x", ResolveMode::kGroup), group);
  ExpectIndexConsistent(root_.get());
}

// The child list runs in ascending key order, with equal keys in creation order. NthChild counts
// from 1 and returns null for 0 and for positions past the end. ReinsertNode with key 10 puts b
// after c and d, which already hold 10.
TEST_F(ObjectTreeTest, ChildListOrderedByKeyWithStableEqualKeys) {
  CreateNode(root_.get(), "c", false, 10);
  CreateNode(root_.get(), "a", false, 5);
  CreateNode(root_.get(), "d", false, 10);  // equal key: after "c"
  CreateNode(root_.get(), "b", false, -3);
  EXPECT_EQ(Order(root_.get()), "b,a,c,d,");
  EXPECT_EQ(NthChild(root_.get(), 1)->name, "b");
  EXPECT_EQ(NthChild(root_.get(), 4)->name, "d");
  EXPECT_EQ(NthChild(root_.get(), 5), nullptr);
  EXPECT_EQ(NthChild(root_.get(), 0), nullptr);

  ReinsertNode(root_.get(), Resolve(root_.get(), "b", ResolveMode::kLeaf), 10);  // after c, d
  EXPECT_EQ(Order(root_.get()), "a,c,d,b,");
  ExpectIndexConsistent(root_.get());
}

// Creates 300 children, every seventh a group, with keys i % 5 so many keys are equal. Every third
// child is removed, node 0 included, and the rest must still resolve in their own mode.
TEST_F(ObjectTreeTest, RemoveKeepsIndexConsistent) {
  std::vector<ObjectNode*> nodes;
  for (int i = 0; i < 300; ++i) {
    nodes.push_back(CreateNode(root_.get(), "n" + std::to_string(i), i % 7 == 0, i % 5));
  }
  ExpectIndexConsistent(root_.get());
  for (int i = 0; i < 300; i += 3) {
    RemoveNode(nodes[i]);
    DestroyNode(nodes[i]);
  }
  ExpectIndexConsistent(root_.get());
  for (int i = 0; i < 300; ++i) {
    ResolveMode mode = i % 7 == 0 ? ResolveMode::kGroup : ResolveMode::kLeaf;
    ObjectNode* found = Resolve(root_.get(), "n" + std::to_string(i), mode);
    EXPECT_EQ(found, i % 3 == 0 ? nullptr : nodes[i]) << i;
  }
}

// Only changes to a child list move the version: creation, reinsertion and removal do, while
// Resolve and NthChild leave it alone.
TEST_F(ObjectTreeTest, StructureVersionChangesWithEveryChildListChange) {
  uint64_t v0 = TreeStructureVersion();
  ObjectNode* a = CreateNode(root_.get(), "a", false, 1);
  uint64_t v1 = TreeStructureVersion();
  EXPECT_NE(v1, v0);
  Resolve(root_.get(), "a", ResolveMode::kLeaf);
  NthChild(root_.get(), 1);
  EXPECT_EQ(TreeStructureVersion(), v1);  // lookups change nothing
  ReinsertNode(root_.get(), a, 5);
  uint64_t v2 = TreeStructureVersion();
  EXPECT_NE(v2, v1);
  RemoveNode(a);
  EXPECT_NE(TreeStructureVersion(), v2);
  DestroyNode(a);
}

TEST_F(ObjectTreeTest, RemovingOnlyChildEmptiesParent) {
  ObjectNode* only = CreateNode(root_.get(), "only", false, 0);
  RemoveNode(only);
  DestroyNode(only);
  EXPECT_EQ(root_->first_child, nullptr);
  EXPECT_EQ(root_->last_child, nullptr);
  EXPECT_EQ(root_->child_count, 0u);
  EXPECT_EQ(root_->index_count, 0u);
  EXPECT_EQ(Resolve(root_.get(), "only", ResolveMode::kLeaf), nullptr);
}

// Filling the root to kMaxChildren and then asking for one more reports 100010 and leaves the
// count and the index as they were.
TEST_F(ObjectTreeTest, FullGroupReportsOutOfMemoryInsteadOfOverflowing) {
  for (int i = 0; i < kMaxChildren; ++i) {
    ASSERT_NE(CreateNode(root_.get(), "s" + std::to_string(i), false, 0), nullptr) << i;
  }
  EXPECT_EQ(CreateNode(root_.get(), "one-too-many", false, 0), nullptr);
  EXPECT_EQ(LastErrorId(), 100010);
  EXPECT_EQ(root_->child_count, uint32_t(kMaxChildren));
  EXPECT_NE(Resolve(root_.get(), "s4095", ResolveMode::kLeaf), nullptr);
  ExpectIndexConsistent(root_.get());
}

TEST_F(ObjectTreeTest, LeafLookupSurvivesHashCollisions) {
  // "k288" and "k25224" share the 31-bit name hash 0x023f6661.
  ASSERT_EQ(ObjectNameHash("k288"), ObjectNameHash("k25224"));
  ObjectNode* a = CreateNode(root_.get(), "k288", false, 0);
  ObjectNode* b = CreateNode(root_.get(), "k25224", false, 0);
  ObjectNode* g = CreateNode(root_.get(), "k25224", true, 0);
  EXPECT_EQ(Resolve(root_.get(), "k288", ResolveMode::kLeaf), a);
  EXPECT_EQ(Resolve(root_.get(), "k25224", ResolveMode::kLeaf), b);
  EXPECT_EQ(Resolve(root_.get(), "k25224", ResolveMode::kGroup), g);
  EXPECT_EQ(Resolve(root_.get(), "k288", ResolveMode::kAny), a);
  RemoveNode(a);
  DestroyNode(a);
  EXPECT_EQ(Resolve(root_.get(), "k288", ResolveMode::kLeaf), nullptr);
  EXPECT_EQ(Resolve(root_.get(), "k25224", ResolveMode::kLeaf), b);
  ExpectIndexConsistent(root_.get());
}

}  // namespace
}  // namespace corvane
