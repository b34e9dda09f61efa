// Clocks: the local time now and at start-up (number 0), the system millisecond clock and the
// four game clocks (numbers 1 and 111).
#include "platform/local_time.h"
#include "platform/platform.h"
#include "runtime/critical_section.h"
#include "script/vm/system_variables.h"
#include "script/vm/system_variables_internal.h"

namespace corvane::vm {
namespace {

constexpr int32_t kLocalTime = 0;
constexpr int32_t kClocks = 1;
constexpr int32_t kGameClock1 = 111;
constexpr int kLocalTimeFields = 8;

// Guarded by the process-wide lock: the pause handling adjusts the bases from wherever the pause
// ends.
struct GameClock {
  uint32_t base = 0;  // system time at which the clock read 0
  uint8_t running = 1;
  uint32_t stop_time = 0;  // system time at which it stopped; 0 while it runs
};

GameClock g_clocks[kGameClockCount];
platform::LocalTime g_startup_time;

bool ValidClock(int clock) {
  return clock >= 1 && clock <= kGameClockCount;
}

uint32_t Now() {
  return platform::Get().TimeMs();
}

// Elements in the order scripts read them: year, month, day of the month, day of the week (0 =
// Sunday), hour, minute, second, millisecond.
int64_t Field(const platform::LocalTime& t, int64_t index) {
  const uint16_t fields[kLocalTimeFields] = {t.year, t.month,  t.day,    t.day_of_week,
                                             t.hour, t.minute, t.second, t.millisecond};
  return fields[index];
}

int64_t ReadLocalTime(int32_t, int64_t element) {
  if (element < 0 || element >= 2 * kLocalTimeFields) return 0;
  if (element >= kLocalTimeFields) return Field(g_startup_time, element - kLocalTimeFields);
  return Field(platform::LocalTimeAt(platform::Get().WallClockMs()), element);
}

int64_t ReadClocks(int32_t, int64_t element) {
  if (element == 0) return Now();
  if (element >= 1 && element <= kGameClockCount) return ReadGameClock(static_cast<int>(element));
  return 0;
}

int64_t ReadFirstGameClock(int32_t, int64_t) {
  return ReadGameClock(1);
}

}  // namespace

uint32_t ReadGameClock(int clock) {
  if (!ValidClock(clock)) return 0;
  const uint32_t now = Now();
  platform::MutexLock lock(runtime::CriticalSection());
  const GameClock& c = g_clocks[clock - 1];
  return (c.running ? now : c.stop_time) - c.base;
}

void StopGameClock(int clock) {
  if (!ValidClock(clock)) return;
  const uint32_t now = Now();
  platform::MutexLock lock(runtime::CriticalSection());
  GameClock& c = g_clocks[clock - 1];
  if (!c.running) return;
  c.running = 0;
  c.stop_time = now;
}

void RunGameClock(int clock) {
  if (!ValidClock(clock)) return;
  const uint32_t now = Now();
  platform::MutexLock lock(runtime::CriticalSection());
  GameClock& c = g_clocks[clock - 1];
  if (c.running) return;
  // The time it stood still is added to the base, so it goes on from the value it held.
  c.base += now - c.stop_time;
  c.running = 1;
  c.stop_time = 0;
}

bool GameClockRunning(int clock) {
  if (!ValidClock(clock)) return false;
  platform::MutexLock lock(runtime::CriticalSection());
  return g_clocks[clock - 1].running != 0;
}

void AddPauseToGameClocks(uint32_t paused_ms) {
  platform::MutexLock lock(runtime::CriticalSection());
  for (GameClock& c : g_clocks) {
    if (c.running) c.base += paused_ms;
  }
}

namespace sysvars {

void BindClocks() {
  const uint32_t now = Now();
  {
    platform::MutexLock lock(runtime::CriticalSection());
    for (GameClock& c : g_clocks) c = GameClock{now, 1, 0};
  }
  g_startup_time = platform::LocalTimeAt(platform::Get().WallClockMs());
  BindSystemIntegers(kLocalTime, kLocalTime, ReadLocalTime);
  BindSystemIntegers(kClocks, kClocks, ReadClocks);
  BindSystemIntegers(kGameClock1, kGameClock1, ReadFirstGameClock);
}

}  // namespace sysvars
}  // namespace corvane::vm
