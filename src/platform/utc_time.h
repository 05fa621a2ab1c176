// Breaking a point in time into its UTC calendar fields, and the RFC 3339
// time stamp of the debug log.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace lk::platform {

struct UtcDateTime {
  int year = 1970;
  unsigned month = 1;  // 1-12
  unsigned day = 1;    // 1-31
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  std::uint32_t nanosecond = 0;
};

UtcDateTime to_utc(std::chrono::system_clock::time_point time);

// "2026-01-02T03:04:05.120+00:00": the offset always written "+00:00"; the
// fraction left out at a whole second, else 3 digits at a whole millisecond,
// else 6 at a whole microsecond, else 9.
std::string format_rfc3339_utc(std::chrono::system_clock::time_point time);

}  // namespace lk::platform
