/*
 * Starts the installed game and has a watcher follow it until it ends. A launch goes from the
 * installation record to the executable, takes a shared flag, writes the game's language, starts
 * the process and hands the flag to the watcher. Until that hand-over, each early return drops the
 * claim and so frees the flag for the next attempt. Hiding the window comes last, when the game
 * has already started.
 */
#include "process/launch/game_launch.h"

#include <utility>

#include "game/lookup/game_folder.h"
#include "game/traces/game_language.h"
#include "platform/files.h"
#include "platform/process.h"
#include "process/game_process.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

// The recorded executable wins; without one, the standard name is looked for in the install
// folder.
std::filesystem::path game_executable(const records::InstalledGameInfo& record) {
  if (!record.executable_path.empty()) return text::utf8_to_path(record.executable_path);
  return text::utf8_to_path(record.install_path) / text::utf8_to_path(kGameExecutableName);
}

std::string image_name_of(const std::filesystem::path& executable) {
  const std::string name = text::to_valid_utf8(text::path_to_utf8(executable.filename()));
  return name.empty() ? std::string(kGameExecutableName) : name;
}

// Holds a launch's flag; lets it go when dropped unless handed on.
class LaunchClaim {
 public:
  // Of several launches at once, only the one that turns the flag from false to true keeps it; for
  // the others m_flag stays null and their destructor changes nothing. `flag` must not be null.
  explicit LaunchClaim(std::shared_ptr<std::atomic<bool>> flag) {
    bool free = false;
    if (flag->compare_exchange_strong(free, true)) m_flag = std::move(flag);
  }
  // Leaves `other` without the flag, so its destructor does not free what has moved on.
  LaunchClaim(LaunchClaim&& other) noexcept : m_flag(std::move(other.m_flag)) {}
  LaunchClaim(const LaunchClaim&) = delete;
  LaunchClaim& operator=(const LaunchClaim&) = delete;
  LaunchClaim& operator=(LaunchClaim&&) = delete;
  ~LaunchClaim() { release(); }

  bool held() const { return m_flag != nullptr; }

  void release() {
    // The member is emptied before the flag is cleared, so a second release does nothing. This
    // matters because the watcher releases early and the destructor releases again, when a newer
    // launch may already hold the flag.
    if (m_flag) std::exchange(m_flag, nullptr)->store(false);
  }

 private:
  std::shared_ptr<std::atomic<bool>> m_flag;
};

}  // namespace

Result<std::uint32_t> start_game_process(const AppConfig& config, const std::filesystem::path& executable,
                                         const std::filesystem::path& working_folder) {
  platform::ProcessOptions options;
  options.program = executable;
  options.working_folder = working_folder;
  options.environment = {{"VANTOR_LAUNCHED_FROM_LAUNCHER", "true"}, {"MODE", config.mode}};
  options.creation_flags = platform::kDetachedProcess | platform::kCreateNewProcessGroup;
  // The launcher does not read the game's output.
  options.output = platform::OutputMode::Null;
  Result<std::uint32_t> started = platform::start_detached(options);
  if (!started) return Error("failed to launch game", started.error());
  return started;
}

Result<void> launch_game(shell::Host& host, const AppConfig& config, GameWatchers& watchers,
                         GameWatch watch) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (!record) return record.error();
  // Two separate cases: the outer result is a failed read, the inner optional an installation that
  // was never recorded.
  if (!*record) return Error("game not installed");
  const std::filesystem::path executable = game_executable(**record);
  const std::string image_name = image_name_of(executable);
  if (!platform::path_exists(executable))
    return Error("executable not found: " + text::path_to_utf8(executable));
  // Taken before the process check, so two launches sharing the flag cannot both find no game
  // running and both start one.
  LaunchClaim claim(watch.launched);
  if (!claim.held() || is_image_running(image_name)) return Error("game already running");
  // An executable recorded as a bare file name has no parent folder, so the install folder serves
  // instead.
  const std::filesystem::path working_folder =
      executable.has_parent_path() ? executable.parent_path() : text::utf8_to_path((*record)->install_path);
  // Done before the start, so a failure here ends the launch with no process to clean up.
  if (Result<void> language = write_unity_language(kGameLanguage); !language) return language.error();
  Result<std::uint32_t> process_id = start_game_process(config, executable, working_folder);
  if (!process_id) return process_id.error();

  // The watcher outlives the command; the watchers' owner stops it when the
  // launcher ends. The claim goes with it and is let go before the page
  // hears of the end (or when the watcher is stopped or never started).
  auto held = std::make_shared<LaunchClaim>(std::move(claim));
  (void)watchers.start([image_name, id = *process_id, watch = std::move(watch), held](std::stop_token stop) {
    watch_game_process(image_name, id, watch.timing, watch.clock, stop, [&] {
      held->release();
      if (watch.on_ended) watch.on_ended();
    });
  });

  // From here on the game has been started, so an error returned below does not mean that it
  // failed to start.
  Result<records::LauncherConfig> settings = read_launcher_config(config);
  if (!settings) return settings.error();
  if (settings->minimize_to_tray) return host.hide_window();
  return ok();
}

}  // namespace lk
