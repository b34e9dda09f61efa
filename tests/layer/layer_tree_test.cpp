// The layer tree without scripts: the tree made at start, sharing and deleting, display targets,
// dirty rectangles and the limits.
#include "layer/layer_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer/dirty_rect.h"
#include "layer/layer_pixels.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/run_control.h"
#include "support/quiet_headless.h"

namespace corvane::layer {
namespace {

// Each test gets a fresh 64 x 48 tree with cleared error and run-control state, and TearDown
// destroys the tree so no layer outlives its test.
class LayerTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the tree is made, so nothing left by an earlier test counts as this test's
    // first error.
    Forget();
    ASSERT_TRUE(CreateLayerTree(64, 48));
  }
  void TearDown() override {
    DestroyLayerTree();
    Forget();
  }

  static void Forget() {
    runtime::ResetErrorReporting();
    runtime::ResetRunControl();
  }

  // Only the first reported error is read, so a test that checks two errors calls Forget in
  // between.
  static int ErrorId() { return runtime::AnyErrorReported() ? runtime::FirstError().id : 0; }

  // Creates a layer set of the given size, or a layer with a fresh record (size 0: none).
  static ObjectNode* Make(const std::string& name, int64_t order, int32_t width = 0,
                          int32_t height = 0) {
    // Names are normalised as for the CG command, against the current layer path "W0".
    NormalisedPath path;
    EXPECT_TRUE(NormaliseLayerName(name, nullptr, "CG", &path));
    ObjectNode* node = CreateLayerNode(path, order);
    if (node && width > 0) {
      EXPECT_TRUE(AllocateLayerPixels(*LayerOf(node), width, height, name));
    }
    return node;
  }

  static ObjectNode* Find(const std::string& name) {
    NormalisedPath path;
    EXPECT_TRUE(NormaliseLayerName(name, nullptr, "CG", &path));
    return FindLayer(path);
  }

  // The texts of the message boxes shown with the empty caption.
  std::vector<std::string> Messages() const {
    // A dialog that starts with a newline is one with the empty caption; the newline is cut off
    // and the rest is kept.
    std::vector<std::string> texts;
    for (const std::string& dialog : platform_.dialogs()) {
      if (!dialog.empty() && dialog[0] == '\n') texts.push_back(dialog.substr(1));
    }
    return texts;
  }

  // Records dialogs in place of showing them; a new one is built for each test.
  corvane::testing::QuietHeadless platform_;
};

TEST_F(LayerTreeTest, StartsWithTheMainTargetTheSizeOfTheDesignScreen) {
  // "/" resolves against the current path "W0" to the main target. The last pixel (63, 47) of its
  // cleared buffer reads 0, and windows 1 and up have no target.
  const Layer* root = LayerOf(LayerRoot());
  EXPECT_EQ(root->width, 64);
  EXPECT_EQ(root->height, 48);
  ObjectNode* main = Find("/");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->name, "W0");
  EXPECT_TRUE(main->is_group);
  EXPECT_EQ(main->order_key, 1);
  EXPECT_EQ(DisplayTarget(0), main);
  for (int window = 1; window < kWindowCount; ++window) EXPECT_EQ(DisplayTarget(window), nullptr);
  const Layer* target = LayerOf(main);
  EXPECT_EQ(target->isDisplayTarget, 1);
  EXPECT_EQ(target->width, 64);
  EXPECT_EQ(target->height, 48);
  EXPECT_EQ(PixelAt(*target, 63, 47), 0);
  EXPECT_EQ(CurrentLayerPath(), "W0");
}

TEST_F(LayerTreeTest, FreshRecordsCarryTheDefaults) {
  // The empty dirty rectangle uses min 999999999 and max -999999999, so the first union takes the
  // new bounds as they are; pixels points at the record's own basePixels.
  const Layer& l = *LayerOf(Make("a", 1));
  EXPECT_EQ(l.shareCount, 1);
  EXPECT_EQ(l.width, 1);
  EXPECT_EQ(l.height, 1);
  EXPECT_EQ(l.loadedWidth, 1);
  EXPECT_EQ(l.loadedHeight, 1);
  EXPECT_EQ(l.opacity, 256);
  EXPECT_EQ(l.ruleProgress, 256);
  EXPECT_EQ(l.saturation, 128);
  EXPECT_EQ(l.tone, 0x808080);
  EXPECT_EQ(l.auxSaturation, 128);
  EXPECT_EQ(l.auxTone, 0x808080);
  EXPECT_EQ(l.visible, 1);
  EXPECT_EQ(l.scaleX, 10000);
  EXPECT_EQ(l.scaleY, 10000);
  EXPECT_TRUE(l.dirtyRect.empty());
  EXPECT_EQ(l.dirtyRect.minX, 999999999);
  EXPECT_EQ(l.dirtyRect.maxX, -999999999);
  EXPECT_EQ(l.drawRect.minX, 0);
  EXPECT_EQ(l.drawRect.maxX, 0);
  EXPECT_EQ(l.hasUpdate, 0);
  EXPECT_EQ(l.pixels, &l.basePixels);
}

TEST_F(LayerTreeTest, SharedRecordsAreCountedAndFreedWithTheLastShare) {
  // The third argument of CreateLayerNode gives "b" the record of "a" in place of a fresh one, so
  // deleting "a" lowers the count from 2 to 1 and leaves the same buffer to "b".
  ObjectNode* a = Make("a", 1, 4, 4);
  NormalisedPath b_name;
  ASSERT_TRUE(NormaliseLayerName("b", nullptr, "CG", &b_name));
  ObjectNode* b = CreateLayerNode(b_name, 2, a);
  ASSERT_NE(b, nullptr);
  // One record and one picture for both names.
  EXPECT_EQ(LayerOf(a), LayerOf(b));
  EXPECT_EQ(LayerOf(b)->shareCount, 2);
  const uint8_t* pixels = LayerOf(a)->basePixels.data();
  DeleteLayerNode(a);
  EXPECT_EQ(Find("a"), nullptr);
  ASSERT_EQ(LayerOf(b)->shareCount, 1);
  EXPECT_EQ(LayerOf(b)->basePixels.data(), pixels);
  EXPECT_EQ(LayerOf(b)->width, 4);
  // The last share frees the record (the sanitizer would see a leak or a double free).
  DeleteLayerNode(b);
  EXPECT_EQ(Find("b"), nullptr);
}

TEST_F(LayerTreeTest, DeletingASetDeletesItsDescendantsAndClearsTheWindowsShowingThem) {
  Make("s/", 1, 8, 8);
  Make("s/t/", 1, 4, 4);
  Make("s/t/leaf", 1);
  Make("s/u/", 2, 2, 2);
  // Window 1 shows "s/t/", and window 2 shows "s/u", named without the trailing slash.
  ASSERT_EQ(ShowLayerSet(1, "s/t/", "SCREEN"), 0);
  ASSERT_EQ(ShowLayerSet(2, "s/u", "SCREEN"), 0);
  ObjectNode* t = Find("s/t/");
  EXPECT_EQ(DisplayTarget(1), t);
  EXPECT_EQ(LayerOf(t)->isDisplayTarget, 1);

  // Deleting "s/" takes its whole subtree, so windows 1 and 2 lose their targets, while window 0
  // keeps W0, which is left with no children.
  DeleteLayerNode(Find("s/"));
  EXPECT_EQ(DisplayTarget(1), nullptr);
  EXPECT_EQ(DisplayTarget(2), nullptr);
  EXPECT_EQ(DisplayTarget(0), Find("/"));
  EXPECT_EQ(Find("s/"), nullptr);
  EXPECT_EQ(LayerRoot()->first_child->child_count, 0u);
}

TEST_F(LayerTreeTest, DeletingTheMainTargetLeavesWindowZeroWithoutOne) {
  // Window 0 loses W0, and the root, whose only child was W0, is left empty.
  DeleteLayerNode(Find(":W0/"));
  EXPECT_EQ(DisplayTarget(0), nullptr);
  EXPECT_EQ(LayerRoot()->child_count, 0u);
  DeleteLayerNode(LayerRoot());  // the root stays
  EXPECT_NE(LayerRoot(), nullptr);
}

TEST_F(LayerTreeTest, ShowingALayerSetNeedsOneThatExistsAndHasASize) {
  // A missing set is refused with -1 and 101250; Forget then clears that first error.
  EXPECT_EQ(ShowLayerSet(1, "nothing/", "SCREEN"), -1);
  EXPECT_EQ(ErrorId(), 101250);
  Forget();

  Make("flat/", 1);
  ObjectNode* flat = Find("flat/");
  // "flat/" gets a buffer of width 0, which ShowLayerSet refuses: window 1 also loses the W0 it
  // was showing, the quit flag is set and a message box is shown.
  ASSERT_TRUE(AllocateLayerPixels(*LayerOf(flat), 0, 5, "flat"));
  ASSERT_EQ(ShowLayerSet(1, ":W0", "SCREEN"), 0);
  EXPECT_EQ(ShowLayerSet(1, "flat", "SCREEN"), -1);
  EXPECT_EQ(DisplayTarget(1), nullptr);
  EXPECT_TRUE(runtime::QuitFlag());
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis(
                            "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。")});
  // Window 0 still shows W0, so W0 stays marked as a display target.
  EXPECT_EQ(LayerOf(Find(":W0/"))->isDisplayTarget, 1);
}

struct DirtyCase {
  const char* what;
  int64_t set_x, set_y;    // position of the set "s/" (16 x 16) inside W0 (64 x 48)
  int64_t leaf_x, leaf_y;  // position of the leaf inside the set
  LayerRect marked;        // in the leaf's coordinates
  LayerRect set_draw;      // what s/ must recompose (empty: nothing)
  LayerRect target_draw;   // what W0 must recompose (empty: nothing)
};

TEST_F(LayerTreeTest, DirtyRectanglesMoveAndClipAtEverySetUpToTheRoot) {
  // Rectangles are inclusive. The leaf's mark moves by the leaf's position into the set, is
  // clipped to 0..15, then moves by the set's position and is clipped to W0's 0..63 and 0..47.
  // With negative positions, x 0..9 becomes -2..7 in the set, kept as 0..7, then -5..2 in W0, kept
  // as 0..2.
  const DirtyCase cases[] = {
      {"inside both", 10, 20, 2, 3, {0, 0, 3, 3}, {2, 3, 5, 6}, {12, 23, 15, 26}},
      {"clipped by the set", 0, 0, 14, 14, {0, 0, 3, 3}, {14, 14, 15, 15}, {14, 14, 15, 15}},
      {"clipped by the main target", 60, 40, 0, 0, {0, 0, 9, 9}, {0, 0, 9, 9}, {60, 40, 63, 47}},
      {"outside the set", 0, 0, 20, 0, {0, 0, 3, 3}, {}, {}},
      {"negative positions", -5, -5, -2, 0, {0, 0, 9, 9}, {0, 0, 7, 9}, {0, 0, 2, 4}},
      {"set outside the main target", 100, 0, 0, 0, {0, 0, 3, 3}, {0, 0, 3, 3}, {}},
  };
  for (const DirtyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds "s/" and its leaf, so positions from the previous case do not carry over.
    DeleteLayerNode(Find("s/"));
    ObjectNode* set = Make("s/", 1, 16, 16);
    ObjectNode* leaf = Make("s/leaf", 1);
    LayerOf(set)->x = c.set_x;
    LayerOf(set)->y = c.set_y;
    LayerOf(leaf)->x = c.leaf_x;
    LayerOf(leaf)->y = c.leaf_y;
    Layer* target = LayerOf(Find(":W0/"));
    // Pending updates are cleared before the mark, so hasUpdate shows only what this mark reached.
    ResetFrameUpdates();
    LayerOf(set)->hasUpdate = 0;
    target->hasUpdate = 0;

    MarkDirty(leaf, c.marked);
    const Layer* s = LayerOf(set);
    EXPECT_EQ(s->hasUpdate, c.set_draw.empty() ? 0 : 1);
    if (!c.set_draw.empty()) {
      EXPECT_EQ(std::vector<int64_t>(
                    {s->drawRect.minX, s->drawRect.minY, s->drawRect.maxX, s->drawRect.maxY}),
                std::vector<int64_t>(
                    {c.set_draw.minX, c.set_draw.minY, c.set_draw.maxX, c.set_draw.maxY}));
    }
    EXPECT_EQ(target->hasUpdate, c.target_draw.empty() ? 0 : 1);
    if (!c.target_draw.empty()) {
      EXPECT_EQ(std::vector<int64_t>({target->drawRect.minX, target->drawRect.minY,
                                      target->drawRect.maxX, target->drawRect.maxY}),
                std::vector<int64_t>({c.target_draw.minX, c.target_draw.minY, c.target_draw.maxX,
                                      c.target_draw.maxY}));
    }
  }
}

TEST_F(LayerTreeTest, LaterMarksGrowThePendingAreaToTheUnion) {
  // "leaf" sits at (0, 0) in W0, so its marks land on W0 unchanged. The union of (10,10)-(12,12)
  // and (2,20)-(4,21) is (2,10)-(12,21).
  ObjectNode* leaf = Make("leaf", 1);
  Layer* target = LayerOf(Find(":W0/"));
  target->hasUpdate = 0;
  MarkDirty(leaf, {10, 10, 12, 12});
  MarkDirty(leaf, {2, 20, 4, 21});
  EXPECT_EQ(target->drawRect.minX, 2);
  EXPECT_EQ(target->drawRect.minY, 10);
  EXPECT_EQ(target->drawRect.maxX, 12);
  EXPECT_EQ(target->drawRect.maxY, 21);
  // Clears both hasUpdate and the target's dirty rectangle.
  ResetFrameUpdates();
  EXPECT_EQ(target->hasUpdate, 0);
  EXPECT_TRUE(target->dirtyRect.empty());
  // The first mark after a frame replaces the old area.
  MarkDirty(leaf, {30, 30, 30, 30});
  EXPECT_EQ(target->drawRect.minX, 30);
  EXPECT_EQ(target->drawRect.maxY, 30);
}

TEST_F(LayerTreeTest, ASetHoldsAtMost4096Children) {
  Make("many/", 1, 1, 1);
  // 4096 children are accepted; the 4097th is refused with 100010 and is not added, so the count
  // stays at 4096.
  for (int i = 0; i < 4096; ++i) {
    ASSERT_NE(Make("many/c" + std::to_string(i), i), nullptr) << i;
  }
  EXPECT_EQ(Make("many/one_more", 1), nullptr);
  EXPECT_EQ(ErrorId(), 100010);
  EXPECT_EQ(Find("many/one_more"), nullptr);
  EXPECT_EQ(Find("many/")->child_count, 4096u);
}

TEST_F(LayerTreeTest, BuffersMayBe8192WideButNoWider) {
  Layer& layer = *LayerOf(Make("wide", 1));
  // A failed allocation leaves the layer with width 0 and no buffer, so PixelAt reads -1.
  EXPECT_TRUE(AllocateLayerPixels(layer, 8192, 1, "wide"));
  EXPECT_EQ(layer.width, 8192);
  EXPECT_FALSE(AllocateLayerPixels(layer, 8193, 1, "wide"));
  EXPECT_EQ(ErrorId(), 100010);
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("ＣＧサイズが大きすぎます。X=8193, Y=1")});
  EXPECT_EQ(layer.width, 0);  // no buffer, and the size says so
  EXPECT_EQ(PixelAt(layer, 0, 0), -1);
}

TEST_F(LayerTreeTest, AHeightNoMemoryHoldsIsRefusedWithTheBufferMessage) {
  Layer& layer = *LayerOf(Make("tall", 1));
  // 8192 x 2^30 is 2^43 pixels; it is refused with 104030 and not with the width limit's 100010.
  EXPECT_FALSE(AllocateLayerPixels(layer, 8192, 1 << 30, "tall"));
  EXPECT_EQ(ErrorId(), 104030);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{Sjis("メモリ確保エラーです。[tall](8192, 1073741824)")});
}

TEST_F(LayerTreeTest, NamesHoldAtMost260Bytes) {
  // "W0/" and 257 more bytes: 260.
  NormalisedPath path;
  // "W0/" plus 257 bytes is 260 and is accepted; 258 bytes would make 261.
  EXPECT_TRUE(NormaliseLayerName(std::string(257, 'n'), nullptr, "CG", &path));
  EXPECT_EQ(path.path.size(), 260u);
  EXPECT_FALSE(NormaliseLayerName(std::string(258, 'n'), nullptr, "CG", &path));
  EXPECT_EQ(ErrorId(), 100244);
  // Stored names are cut without splitting a double-byte character.
  std::string long_name(259, 'r');
  long_name += "\x82\xa0";
  // 259 bytes plus the two-byte character make 261. Cutting at 260 would split the character, so
  // both of its bytes go and 259 remain.
  EXPECT_EQ(LimitLayerName(long_name), std::string(259, 'r'));
}

TEST_F(LayerTreeTest, WithoutATreeNothingIsFoundAndNothingCreated) {
  DestroyLayerTree();
  // The path is built directly because the tree is gone. Creating under it reports 100230, the
  // same id the script tests get for a missing group.
  NormalisedPath path{"W0/a", false};
  EXPECT_EQ(FindLayer(path), nullptr);
  EXPECT_EQ(CreateLayerNode(path, 1), nullptr);
  EXPECT_EQ(ErrorId(), 100230);
  EXPECT_EQ(DisplayTarget(0), nullptr);
}

}  // namespace
}  // namespace corvane::layer
