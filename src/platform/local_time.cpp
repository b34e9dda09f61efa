#include "platform/local_time.h"

#include <ctime>

namespace corvane::platform {

LocalTime LocalTimeAt(uint64_t wall_clock_ms) {
  const time_t seconds = static_cast<time_t>(wall_clock_ms / 1000);
  tm parts{};
  // localtime_r is thread-safe, but reads the zone only once tzset has: ask for it every time so
  // that a zone changed while the program runs is followed.
  tzset();
  if (localtime_r(&seconds, &parts) == nullptr) return {};
  LocalTime out;
  out.year = static_cast<uint16_t>(parts.tm_year + 1900);
  out.month = static_cast<uint16_t>(parts.tm_mon + 1);
  out.day_of_week = static_cast<uint16_t>(parts.tm_wday);
  out.day = static_cast<uint16_t>(parts.tm_mday);
  out.hour = static_cast<uint16_t>(parts.tm_hour);
  out.minute = static_cast<uint16_t>(parts.tm_min);
  // A leap second (60) is shown as 59, as systems without leap seconds do.
  out.second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  out.millisecond = static_cast<uint16_t>(wall_clock_ms % 1000);
  return out;
}

}  // namespace corvane::platform
