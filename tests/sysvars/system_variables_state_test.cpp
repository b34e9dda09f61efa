// The state kept for the system variables, driven directly: game clocks on the headless virtual
// clock (stop, run and the pause of an inactive window), the local time, the key counter rule and
// the task parameters of the running task.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/subsystems.h"
#include "platform/headless/headless_platform.h"
#include "platform/local_time.h"
#include "script/vm/execution_context.h"
#include "script/vm/message_buffer.h"
#include "script/vm/pause_gate.h"
#include "script/vm/system_variable_hooks.h"
#include "script/vm/system_variables.h"
#include "script/vm/task.h"
#include "window/key_table.h"
#include "window/window_state.h"

namespace corvane::vm {
namespace {

class SystemVariableState : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Install(&headless_);
    headless_.SetTime(1000);
    ResetPauseState();
    ResetExecutionContext();
    engine::RegisterSubsystems();
  }
  void TearDown() override {
    ResetPauseState();
    ResetExecutionContext();
    SetSystemVariableHooks({});
    platform::Install(nullptr);
  }
  void Sleep(uint32_t ms) { headless_.SleepMs(ms); }

  platform::HeadlessPlatform headless_;
};

TEST_F(SystemVariableState, StoppedClockHoldsItsValueAndGoesOnFromIt) {
  Sleep(10000);
  StopGameClock(2);
  StopGameClock(2);  // stopping a stopped clock changes nothing
  Sleep(5000);
  EXPECT_EQ(ReadGameClock(2), 10000u);
  EXPECT_EQ(ReadSystemInteger(1, 2), 10000);
  EXPECT_FALSE(GameClockRunning(2));
  RunGameClock(2);
  RunGameClock(2);  // running a running clock changes nothing
  Sleep(250);
  EXPECT_EQ(ReadGameClock(2), 10250u);
  EXPECT_EQ(ReadGameClock(1), 15250u);  // the other clocks are not affected
  EXPECT_EQ(ReadSystemInteger(111, 0), 15250);
  EXPECT_EQ(ReadSystemInteger(1, 0), 16250);  // element 0: the system clock itself
  EXPECT_EQ(ReadGameClock(0), 0u);
  EXPECT_EQ(ReadGameClock(5), 0u);
}

TEST_F(SystemVariableState, ClocksCountAcrossTheWrapOfTheSystemClock) {
  headless_.SetTime(0xFFFFFF00u);
  engine::RegisterSubsystems();
  Sleep(0x200);
  EXPECT_EQ(ReadGameClock(3), 0x200u);
}

TEST_F(SystemVariableState, RunningClocksDoNotCountAPauseOfTheInactiveWindow) {
  Sleep(1000);
  StopGameClock(4);
  SetRunWhileInactive(false);
  headless_.settings().main_window_active = false;
  UpdatePauseState();
  ASSERT_TRUE(Paused());
  Sleep(3000);
  headless_.settings().main_window_active = true;
  UpdatePauseState();
  ASSERT_FALSE(Paused());
  Sleep(500);
  EXPECT_EQ(ReadSystemInteger(1, 0) - 1000, 4500);  // the system clock counts everything
  EXPECT_EQ(ReadGameClock(1), 1500u);
  EXPECT_EQ(ReadGameClock(3), 1500u);
  EXPECT_EQ(ReadGameClock(4), 1000u);  // frozen while stopped
  RunGameClock(4);
  EXPECT_EQ(ReadGameClock(4), 1000u);
}

TEST_F(SystemVariableState, LocalTimeNowAndAtStartUp) {
  // 1700000000 s is Tuesday 2023-11-14 22:13:20 UTC.
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const platform::LocalTime t = platform::LocalTimeAt(1700000000123ull);
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.day_of_week, 2);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.hour, 22);
  EXPECT_EQ(t.minute, 13);
  EXPECT_EQ(t.second, 20);
  EXPECT_EQ(t.millisecond, 123);

  headless_.settings().wall_clock_epoch_ms = 1700000000000ull - 1000;  // virtual time is 1000
  engine::RegisterSubsystems();
  Sleep(86400 * 1000 + 5);
  // Year, month, day of the month, day of the week, hour, minute, second, millisecond.
  const int64_t now[] = {2023, 11, 15, 3, 22, 13, 20, 5};
  const int64_t start[] = {2023, 11, 14, 2, 22, 13, 20, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ReadSystemInteger(0, i), now[i]) << "field " << i;
    EXPECT_EQ(ReadSystemInteger(0, 8 + i), start[i]) << "start-up field " << i;
  }
  EXPECT_EQ(ReadSystemInteger(0, 16), 0);
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(SystemVariableState, KeyCounterRuleFollowsTheKeyState) {
  struct Case {
    uint8_t mode;
    int64_t value;
    int64_t stored;
  };
  const Case cases[] = {
      {window::kKeyDown, 1, 1}, {window::kKeyDown, 40, 40}, {window::kKeyDown, -5, 0},
      {window::kKeyDown, 0, 0}, {window::kKeyUp, -5, -5},   {window::kKeyUp, 3, 0},
      {window::kKeyUp, 0, 0},
  };
  for (const Case& c : cases) {
    window::KeyTableEntry* entry = window::KeyTableAt(20);
    ASSERT_NE(entry, nullptr);
    entry->mode = c.mode;
    entry->counter = 77;
    window::AssignKeyCounter(entry, c.value);
    EXPECT_EQ(entry->counter, c.stored) << int(c.mode) << " " << c.value;
    EXPECT_EQ(ReadSystemInteger(144, 20), c.stored);
  }
  // A held key counts on from what a script assigned.
  window::KeyTableEntry* held = window::KeyTableAt(20);
  held->mode = window::kKeyDown;
  ASSERT_TRUE(WriteSystemVariable(144, 20, SystemValue{1, 0, {}}, 0));
  EXPECT_EQ(ReadSystemInteger(144, 20), 1);
  EXPECT_EQ(window::KeyTableAt(-1), nullptr);
  EXPECT_EQ(window::KeyTableAt(window::kKeyTableSize), nullptr);
  EXPECT_EQ(ReadSystemInteger(144, window::kKeyTableSize), 0);
}

TEST_F(SystemVariableState, TaskParametersAreThoseOfTheRunningTask) {
  ScriptTask task;
  task.int_params[0] = 7;
  task.int_params[15] = -3;
  task.real_params[1] = 2.5;
  task.string_params[15] = "last";
  EXPECT_EQ(ReadSystemInteger(67, 1), 0);  // no running task
  Exec().running_task = &task;
  EXPECT_EQ(ReadSystemInteger(67, 1), 7);
  EXPECT_EQ(ReadSystemInteger(67, 16), -3);
  EXPECT_EQ(ReadSystemInteger(67, 0), 0);
  EXPECT_EQ(ReadSystemInteger(67, 17), 0);
  EXPECT_EQ(ReadSystemReal(68, 2), 2.5);
  std::string text;
  ReadSystemText(69, 16, &text);
  EXPECT_EQ(text, "last");
  ReadSystemText(69, 1, &text);
  EXPECT_EQ(text, "");
  Exec().running_task = nullptr;
}

TEST_F(SystemVariableState, FileListEntriesUpToTheCount) {
  window::ReplaceFileList({"C:\\a.png", "C:\\b.png"});
  EXPECT_EQ(ReadSystemInteger(15, 0), 2);
  std::string text;
  ReadSystemText(14, 1, &text);
  EXPECT_EQ(text, "C:\\b.png");
}

// The message buffer holds up to 8191 bytes, a text read hands out at most 4095: the read is cut
// before the character that would not fit, never inside a double-byte character.
TEST_F(SystemVariableState, LongMessagesAreCutAtACharacterWhenRead) {
  MessageBuffer& messages = Messages();
  ResetMessageBuffer();
  std::string long_text(4094, 'a');
  long_text += "\x82\xa0";  // a double-byte character across the 4095-byte limit
  long_text += std::string(1000, 'b');
  long_text.copy(messages.text, long_text.size());
  std::string read;
  ReadSystemText(122, 0, &read);
  EXPECT_EQ(read, std::string(4094, 'a'));
  ResetMessageBuffer();
}

}  // namespace
}  // namespace corvane::vm
