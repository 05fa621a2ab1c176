// The watcher of a started game: it waits for the game to show up in the
// process list (by image name, or else by process id) and reports once it
// has gone: after `misses_to_end` looks in a row find nothing, or when it
// never showed up within the appearance window. A stop request ends the
// watch without a report, a tenth of a second at most after the look under
// way.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "platform/clock.h"

namespace lk {

struct GameWatchTiming {
  std::chrono::milliseconds first_pause{3000};         // before the first look
  std::chrono::milliseconds appearance_window{45000};  // from the end of the first pause
  std::chrono::milliseconds poll_interval{2000};       // between two looks
  std::uint32_t misses_to_end = 3;
};

// Blocks until the game has ended, then calls `on_ended` once; or until
// `stop` is requested, then returns without calling it.
void watch_game_process(const std::string& image_name, std::uint32_t process_id,
                        const GameWatchTiming& timing, platform::Clock& clock, const std::stop_token& stop,
                        const std::function<void()>& on_ended);

}  // namespace lk
