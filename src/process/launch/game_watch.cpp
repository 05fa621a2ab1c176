#include "process/launch/game_watch.h"

#include "process/game_process.h"

namespace lk {
namespace {

bool game_seen(const std::string& image_name, std::uint32_t process_id) {
  return is_image_running(image_name) || is_pid_running(process_id);
}

}  // namespace

void watch_game_process(const std::string& image_name, std::uint32_t process_id,
                        const GameWatchTiming& timing, platform::Clock& clock,
                        const std::function<void()>& on_ended) {
  clock.sleep_for(timing.first_pause);
  const auto deadline = clock.steady_now() + timing.appearance_window;
  bool appeared = false;
  while (!appeared && clock.steady_now() < deadline) {
    appeared = game_seen(image_name, process_id);
    if (!appeared) clock.sleep_for(timing.poll_interval);
  }
  if (appeared) {
    std::uint32_t misses = 0;
    while (true) {
      misses = game_seen(image_name, process_id) ? 0 : misses + 1;
      if (misses >= timing.misses_to_end) break;
      clock.sleep_for(timing.poll_interval);
    }
  }
  on_ended();
}

}  // namespace lk
