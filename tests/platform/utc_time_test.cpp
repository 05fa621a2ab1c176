/*
 * Checks the UTC formatting and field splitting of platform/utc_time.h, and the manual clock that
 * tests use in place of real time. The formatting rows and the clock test count from one fixed
 * whole second, so each expected value can be worked out by hand.
 */
#include "platform/utc_time.h"

#include <ostream>

#include <gtest/gtest.h>

#include "support/manual_clock.h"

namespace lk::platform {
namespace {

using namespace std::chrono;

// 2026-01-02T03:04:05Z
constexpr sys_seconds kWholeSecond = sys_days{year{2026} / January / 2} + hours{3} + minutes{4} + seconds{5};

// The time under test is kWholeSecond plus after.
struct StampCase {
  nanoseconds after;
  const char* expected;
};

// Names the row in test names and failure messages.
void PrintTo(const StampCase& row, std::ostream* out) {
  *out << '"' << row.expected << '"';
}

class Rfc3339Test : public ::testing::TestWithParam<StampCase> {};

TEST_P(Rfc3339Test, WritesTheShortestExactFractionAndANumericOffset) {
  // The cast cuts to the system clock's own tick, so the row with 999'999'999 needs a clock that
  // counts single nanoseconds.
  const auto time = time_point_cast<system_clock::duration>(kWholeSecond + GetParam().after);
  EXPECT_EQ(format_rfc3339_utc(time), GetParam().expected);
}

// Fractions come in groups of three digits: 120 ms gives .120, and 123'400 ns needs all nine. The
// last row adds 363 days to January 2, reaching December 31, and 20:55:54 to 03:04:05, reaching
// 23:59:59.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc3339Test,
    ::testing::Values(StampCase{nanoseconds{0}, "2026-01-02T03:04:05+00:00"},
                      StampCase{milliseconds{120}, "2026-01-02T03:04:05.120+00:00"},
                      StampCase{microseconds{5}, "2026-01-02T03:04:05.000005+00:00"},
                      StampCase{nanoseconds{123'400}, "2026-01-02T03:04:05.000123400+00:00"},
                      StampCase{nanoseconds{999'999'999}, "2026-01-02T03:04:05.999999999+00:00"},
                      StampCase{hours{24 * 363} + hours{20} + minutes{55} + seconds{54},
                                "2026-12-31T23:59:59+00:00"}));

TEST(UtcFieldsTest, SplitsALeapDayAndTimesBefore1970) {
  struct Row {
    sys_seconds time;
    UtcDateTime fields;
  };
  // One second before the epoch must fall on the previous day; division that rounds toward zero
  // would put it on 1970-01-01.
  const Row rows[] = {
      {sys_days{year{2024} / February / 29} + hours{23} + minutes{59} + seconds{59},
       {2024, 2, 29, 23, 59, 59, 0}},
      {sys_seconds{seconds{-1}}, {1969, 12, 31, 23, 59, 59, 0}},
  };
  for (const Row& row : rows) {
    const UtcDateTime fields = to_utc(row.time);
    EXPECT_EQ(fields.year, row.fields.year);
    EXPECT_EQ(fields.month, row.fields.month);
    EXPECT_EQ(fields.day, row.fields.day);
    EXPECT_EQ(fields.hour, row.fields.hour);
    EXPECT_EQ(fields.minute, row.fields.minute);
    EXPECT_EQ(fields.second, row.fields.second);
  }
}

TEST(ManualClockTest, SleepingMovesBothClocksAtOnce) {
  test::ManualClock clock(kWholeSecond);
  const auto steady_start = clock.steady_now();
  clock.sleep_for(seconds{3});
  clock.advance(milliseconds{250});
  EXPECT_EQ(clock.steady_now() - steady_start, milliseconds{3250});
  EXPECT_EQ(clock.system_now(), kWholeSecond + milliseconds{3250});
  // Only sleep_for counts as slept; the 250 ms from advance move the clocks alone.
  EXPECT_EQ(clock.slept(), seconds{3});
}

}  // namespace
}  // namespace lk::platform
