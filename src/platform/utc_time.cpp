/*
 * Splits a time point into UTC calendar fields and writes them as a time stamp with a fraction as
 * short as the value permits.
 */
#include "platform/utc_time.h"

#include <cstdio>

namespace lk::platform {

UtcDateTime to_utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto nanos = time_point_cast<nanoseconds>(time);
  // floor rounds towards the past, so the time of day is never negative: one second before 1970
  // gives 1969-12-31 and 23:59:59, where a plain cast would give the wrong day.
  const auto day_start = floor<days>(nanos);
  const year_month_day date(day_start);
  const hh_mm_ss clock(nanos - day_start);
  UtcDateTime fields;
  fields.year = static_cast<int>(date.year());
  fields.month = static_cast<unsigned>(date.month());
  fields.day = static_cast<unsigned>(date.day());
  fields.hour = static_cast<unsigned>(clock.hours().count());
  fields.minute = static_cast<unsigned>(clock.minutes().count());
  fields.second = static_cast<unsigned>(clock.seconds().count());
  fields.nanosecond = static_cast<std::uint32_t>(clock.subseconds().count());
  return fields;
}

std::string format_rfc3339_utc(std::chrono::system_clock::time_point time) {
  const UtcDateTime fields = to_utc(time);
  char text[64];
  int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u", fields.year, fields.month,
                             fields.day, fields.hour, fields.minute, fields.second);
  std::string stamp(text, static_cast<std::size_t>(length));
  const std::uint32_t nanos = fields.nanosecond;
  // Tests the coarsest unit first, since a whole millisecond is also a whole microsecond:
  // 120,000,000 gives ".120" and 120,500,000 gives ".120500". Zero divides evenly too, hence the
  // extra test.
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    length = std::snprintf(text, sizeof text, ".%03u", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0 && nanos != 0) {
    length = std::snprintf(text, sizeof text, ".%06u", nanos / 1'000);
  } else if (nanos != 0) {
    length = std::snprintf(text, sizeof text, ".%09u", nanos);
  } else {
    length = 0;
  }
  stamp.append(text, static_cast<std::size_t>(length));
  stamp += "+00:00";
  return stamp;
}

}  // namespace lk::platform
