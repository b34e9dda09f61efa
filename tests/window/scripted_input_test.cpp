// The scripted input file: every event form, and malformed lines named by number.
#include "engine/scripted_input.h"

#include <gtest/gtest.h>

namespace corvane::engine {
namespace {

using platform::EventType;

// Covers every form once: comment-only and blank lines are skipped, and a trailing # comment and a
// CRLF ending are both accepted.
TEST(ScriptedInput, ParsesEveryForm) {
  // The file order is deliberately not the frame order. The frame 3 key line comes first, so
  // sorting is visible in the indices checked below.
  const std::string text =
      "# a comment\n"
      "\n"
      "3 key down 0x41   # trailing comment\n"
      "0 key up 13\n"
      "1 mouse move -5 7\n"
      "1 mouse down right\n"
      "2 mouse up middle\n"
      "2 mouse wheel -2\n"
      "4 pad 15 button 31 down\n"
      "4 pad 0 axis 1 -32768\n"
      "5 focus out\n"
      "6 focus in\n"
      "7 close\r\n";
  std::vector<ScriptedEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScriptedInput(text, &events, &error)) << error;
  // 13 lines minus one comment line and one blank line leave 11 events.
  ASSERT_EQ(events.size(), 11u);
  // Sorted by frame, file order kept within a frame.
  EXPECT_EQ(events[0].frame, 0);
  EXPECT_EQ(events[0].event.type, EventType::kKeyUp);
  EXPECT_EQ(events[0].event.key, 13u);
  EXPECT_EQ(events[1].event.type, EventType::kMouseMove);
  // A scripted mouse move is marked as given in design coordinates.
  EXPECT_TRUE(events[1].design_position);
  EXPECT_EQ(events[1].event.x, -5);
  EXPECT_EQ(events[1].event.y, 7);
  EXPECT_EQ(events[2].event.type, EventType::kMouseButtonDown);
  EXPECT_EQ(events[2].event.button, platform::MouseButton::kRight);
  EXPECT_EQ(events[3].event.button, platform::MouseButton::kMiddle);
  EXPECT_EQ(events[4].event.type, EventType::kMouseWheel);
  EXPECT_EQ(events[4].event.wheel, -2);
  EXPECT_EQ(events[5].frame, 3);
  EXPECT_EQ(events[5].event.key, 0x41u);
  EXPECT_EQ(events[6].event.type, EventType::kJoystickButton);
  EXPECT_EQ(events[6].event.device, 15);
  EXPECT_EQ(events[6].event.key, 31u);
  // The pad button line sets x to 1 for "down".
  EXPECT_EQ(events[6].event.x, 1);
  EXPECT_EQ(events[7].event.type, EventType::kJoystickAxis);
  EXPECT_EQ(events[7].event.key, 1u);
  EXPECT_EQ(events[7].event.x, -32768);
  EXPECT_EQ(events[8].event.type, EventType::kFocusLost);
  EXPECT_EQ(events[9].event.type, EventType::kFocusGained);
  EXPECT_EQ(events[10].event.type, EventType::kCloseRequest);
  EXPECT_EQ(events[10].event.window, 0);
}

// Each case fails on one limit. Keys run to 255, pad devices to 15, buttons to 31, axes to 1, and
// axis values to 32767. A wheel of 0 and extra or missing words are rejected.
TEST(ScriptedInput, MalformedLinesAreNamed) {
  const struct {
    const char* text;
    const char* error_start;
  } cases[] = {
      {"0 key down 65\nkey down 65\n", "line 2: "},
      {"-1 key down 65\n", "line 1: "},
      {"1 key press 65\n", "line 1: "},
      {"1 key down 256\n", "line 1: "},
      {"1 key down 0x\n", "line 1: "},
      {"1 key down 12abc\n", "line 1: "},
      {"# ok\n\n1 mouse move 5\n", "line 3: "},
      {"1 mouse down left extra\n", "line 1: "},
      {"1 mouse down side\n", "line 1: "},
      {"1 mouse wheel 0\n", "line 1: "},
      {"1 pad 16 button 0 down\n", "line 1: "},
      {"1 pad 0 button 32 down\n", "line 1: "},
      {"1 pad 0 axis 2 0\n", "line 1: "},
      {"1 pad 0 axis 0 32768\n", "line 1: "},
      {"1 focus away\n", "line 1: "},
      {"1 close 0\n", "line 1: "},
      {"1\n", "line 1: "},
      {"1 jump\n", "line 1: "},
  };
  for (const auto& c : cases) {
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScriptedInput(c.text, &events, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace corvane::engine
