// Timing several ways of doing one job fairly on a shared, noisy machine:
// a few rounds, the order of the steps rotated by one each round, every
// step's outputs removed and the disks synced before each timed run. The
// figures kept are each step's minimum and median wall time, and its median
// processor time (this process and the children it waited for), which the
// other users of a shared machine disturb far less.
//
//   std::vector<TimedStep> steps = {{"ours", ours}, {"bsdtar -x", bsdtar}};
//   std::optional<std::vector<StepTimes>> times = run_rotated(steps, 5, [&] { remove_outputs(); });
//   print_times(*times);
//   print_ratio("ours / bsdtar", (*times)[0], (*times)[1], "goal: at most 1.0");
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lk::bench {

struct TimedStep {
  std::string name;
  std::function<bool()> run;  // false: the step failed and the run stops
};

struct StepTimes {
  std::string name;
  std::vector<double> seconds;
  std::vector<double> cpu_seconds;

  double min() const;
  double median() const;
  double median_cpu() const;
};

// Runs every step `rounds` times; `before_each` (untimed) removes what any
// step wrote. None when a step fails.
std::optional<std::vector<StepTimes>> run_rotated(const std::vector<TimedStep>& steps, int rounds,
                                                  const std::function<void()>& before_each);

// One line per step: its minimum and median, and its median processor time.
void print_times(const std::vector<StepTimes>& times);

// "label: 1.23x (min), 1.30x (median)  (goal)", the ratio of `top` to
// `bottom` at both figures.
void print_ratio(const std::string& label, double top_min, double top_median, double bottom_min,
                 double bottom_median, const std::string& goal);
void print_ratio(const std::string& label, const StepTimes& top, const StepTimes& bottom,
                 const std::string& goal);

}  // namespace lk::bench
