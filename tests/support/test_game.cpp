// A stand-in for the game in launch tests. It takes no arguments (the
// launcher passes none) and reads what to do from its environment:
//   LK_TEST_GAME_REPORT  a file to write what it saw into, line by line:
//                        "cwd=...", then "VANTOR_LAUNCHED_FROM_LAUNCHER=..."
//                        and "MODE=..." ("<unset>" when missing)
//   LK_TEST_GAME_RUN_MS  how long to run before exiting with code 0
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "<unset>";
}

}  // namespace

int main() {
  if (const char* report = std::getenv("LK_TEST_GAME_REPORT")) {
    const std::string partial = std::string(report) + ".partial";
    {
      std::ofstream out(partial);
      out << "cwd=" << std::filesystem::current_path().string() << '\n';
      for (const char* name : {"VANTOR_LAUNCHED_FROM_LAUNCHER", "MODE"})
        out << name << '=' << variable(name) << '\n';
    }
    // Renamed into place, so a reader never sees half a report.
    std::filesystem::rename(partial, report);
  }
  const char* run_ms = std::getenv("LK_TEST_GAME_RUN_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(run_ms ? std::atoi(run_ms) : 0));
  return 0;
}
