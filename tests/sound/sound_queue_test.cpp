/*
 * Checks the sound request queue's fixed capacity and what happens to a forgotten node's requests.
 * Posts go in, and Next and Finish drain the entries in post order. The first test installs a
 * quiet headless platform and resets error reporting both before and after, so no other test sees
 * the capacity error it provokes.
 */
#include <gtest/gtest.h>

#include "runtime/error_report.h"
#include "sound/sound_core.h"
#include "support/quiet_headless.h"

namespace corvane::sound {
namespace {

TEST(SoundQueue, TheThousandTwentyFourthPendingPostIsRefusedAndNothingIsLost) {
  corvane::testing::QuietHeadless headless;
  runtime::ResetErrorReporting();
  SoundQueue queue;
  ObjectNode node;
  // Post returns the new entry's index, here 0 through 1022, so 1023 entries fill the queue
  // without reporting an error.
  for (int i = 0; i < 1023; ++i) {
    ASSERT_EQ(queue.Post(&node, kRequestSetVolume, i), i);
  }
  EXPECT_FALSE(runtime::AnyErrorReported());
  EXPECT_EQ(queue.Post(&node, kRequestSetVolume, 9999), -1);
  EXPECT_EQ(runtime::FirstError().id, 110200);
  EXPECT_EQ(queue.PendingCount(), 1023u);
  // The queued requests come out in order, untouched by the refused one.
  for (int i = 0; i < 1023; ++i) {
    QueueEntry* e = queue.Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->parameter, i);
    queue.Finish(e);
    // Done takes the index that Post returned, and it is true once that entry has been finished.
    EXPECT_TRUE(queue.Done(i));
  }
  EXPECT_EQ(queue.Next(), nullptr);
  // Room again.
  EXPECT_GE(queue.Post(&node, kRequestProbe, 0), 0);
  runtime::ResetErrorReporting();
}

// ForgetNode keeps a's two entries in place but clears their node pointer, so all three entries
// still come out in post order, with parameters 1, 2 and 0.
TEST(SoundQueue, ForgettingANodeDropsOnlyItsRequests) {
  SoundQueue queue;
  ObjectNode a, b;
  queue.Post(&a, kRequestSetPan, 1);
  queue.Post(&b, kRequestSetPan, 2);
  queue.Post(&a, kRequestRelease, 0);
  queue.ForgetNode(&a);
  std::vector<std::pair<ObjectNode*, int32_t>> seen;
  while (QueueEntry* e = queue.Next()) {
    seen.push_back({e->node, e->parameter});
    queue.Finish(e);
  }
  EXPECT_EQ(seen,
            (std::vector<std::pair<ObjectNode*, int32_t>>{{nullptr, 1}, {&b, 2}, {nullptr, 0}}));
}

}  // namespace
}  // namespace corvane::sound
