#include "process/launch/game_watch.h"

#include <algorithm>

#include "process/game_process.h"

namespace lk {
namespace {

// How long a pause runs before it looks at the stop request again.
constexpr std::chrono::nanoseconds kStopCheck = std::chrono::milliseconds(100);

bool game_seen(const std::string& image_name, std::uint32_t process_id) {
  return is_image_running(image_name) || is_pid_running(process_id);
}

// Sleeps for `duration` on the clock in short steps; false when a stop was
// requested before or during the pause.
bool pause(platform::Clock& clock, std::chrono::nanoseconds duration, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    if (duration <= std::chrono::nanoseconds::zero()) return true;
    const std::chrono::nanoseconds step = std::min(duration, kStopCheck);
    clock.sleep_for(step);
    duration -= step;
  }
  return false;
}

}  // namespace

void watch_game_process(const std::string& image_name, std::uint32_t process_id,
                        const GameWatchTiming& timing, platform::Clock& clock, const std::stop_token& stop,
                        const std::function<void()>& on_ended) {
  if (!pause(clock, timing.first_pause, stop)) return;
  const auto deadline = clock.steady_now() + timing.appearance_window;
  bool appeared = false;
  while (!appeared && clock.steady_now() < deadline) {
    appeared = game_seen(image_name, process_id);
    if (!appeared && !pause(clock, timing.poll_interval, stop)) return;
  }
  if (appeared) {
    std::uint32_t misses = 0;
    while (true) {
      misses = game_seen(image_name, process_id) ? 0 : misses + 1;
      if (misses >= timing.misses_to_end) break;
      if (!pause(clock, timing.poll_interval, stop)) return;
    }
  }
  if (stop.stop_requested()) return;
  on_ended();
}

}  // namespace lk
