/*
 * Runs a list of steps over several rounds, recording wall and processor time for each run, and
 * prints the figures. Results keep the order of the step list whatever order the steps ran in, so
 * callers can index them by step. Cleaning and syncing come before both clocks start and are not
 * counted. One failed step ends the whole run without results.
 */
#include "common/rounds.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/measure.h"

namespace lk::bench {

namespace {

double median_of(std::vector<double> sorted) {
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  // An even count takes the mean of the middle two: 1, 2, 4, 10 gives 3. The list must not be
  // empty.
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// User and system time of this process and of its waited-for children.
double processor_seconds() {
  double total = 0;
  // A child's time is added only once it has been waited for, so a step must wait for its
  // processes before it returns or their time is lost to it.
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  }
  return total;
}

}  // namespace

double StepTimes::min() const {
  // Needs at least one reading, hence at least one round.
  return *std::min_element(seconds.begin(), seconds.end());
}

double StepTimes::median() const {
  return median_of(seconds);
}

double StepTimes::median_cpu() const {
  return median_of(cpu_seconds);
}

std::optional<std::vector<StepTimes>> run_rotated(const std::vector<TimedStep>& steps, int rounds,
                                                  const std::function<void()>& before_each) {
  std::vector<StepTimes> times;
  for (const TimedStep& step : steps)
    times.push_back({step.name, {}});
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < steps.size(); ++turn) {
      // With four steps, round 0 runs 0, 1, 2, 3 and round 1 runs 1, 2, 3, 0, so no step keeps the
      // same place or the same turn after a pause.
      const std::size_t index = (turn + static_cast<std::size_t>(round)) % steps.size();
      before_each();
      ::sync();
      // The processor reading encloses the wall clock at both ends, so the cost of taking it stays
      // out of the wall time.
      const double cpu_start = processor_seconds();
      const Clock::time_point start = Clock::now();
      if (!steps[index].run()) {
        std::fprintf(stderr, "step failed: %s\n", steps[index].name.c_str());
        return std::nullopt;
      }
      times[index].seconds.push_back(seconds_since(start));
      times[index].cpu_seconds.push_back(processor_seconds() - cpu_start);
    }
  }
  // Removes what the last step wrote. A failed step returns earlier, leaving its outputs in place.
  before_each();
  return times;
}

void print_times(const std::vector<StepTimes>& times) {
  std::printf("  %-40s %9s %9s %9s\n", "", "min", "median", "cpu");
  for (const StepTimes& step : times)
    std::printf("  %-40s %8.3fs %8.3fs %8.3fs\n", step.name.c_str(), step.min(), step.median(),
                step.median_cpu());
}

void print_ratio(const std::string& label, double top_min, double top_median, double bottom_min,
                 double bottom_median, const std::string& goal) {
  // Above 1 the top took longer: 6 s over 4 s prints 1.50x. Minimum is divided by minimum and
  // median by median.
  std::printf("  %-40s %8.2fx %8.2fx  (%s)\n", label.c_str(), top_min / bottom_min,
              top_median / bottom_median, goal.c_str());
}

void print_ratio(const std::string& label, const StepTimes& top, const StepTimes& bottom,
                 const std::string& goal) {
  print_ratio(label, top.min(), top.median(), bottom.min(), bottom.median(), goal);
}

}  // namespace lk::bench
