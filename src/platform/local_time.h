// The local civil time of a wall-clock instant, in the time zone the process runs in.
#pragma once
#include <cstdint>

namespace corvane::platform {

struct LocalTime {
  uint16_t year = 0;
  uint16_t month = 0;        // 1..12
  uint16_t day_of_week = 0;  // 0 = Sunday
  uint16_t day = 0;          // 1..31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
};

// The local time of wall_clock_ms (milliseconds since 1970, as Platform::WallClockMs gives it).
// All fields are 0 when the system cannot convert the instant.
LocalTime LocalTimeAt(uint64_t wall_clock_ms);

}  // namespace corvane::platform
