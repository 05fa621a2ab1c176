// The launcher's start-up (run_app) on the real Windows host with the
// stand-in runtime: Alt+F4 and the taskbar's Close go where the page's close
// button goes, to the tray while "minimizeToTray" is on.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <string>

#include "app/startup.h"
#include "config/app_config.h"
#include "platform/environment.h"
#include "shell/win32/host_test_support.h"
#include "shell/win32/win32_host.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "text/path_text.h"

namespace lk {
namespace {

using shell::Host;
using shell::win32::Step;
using shell::win32::Steps;

struct SystemCloseKind {
  const char* name;  // shown when a case fails
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Alt+F4 reaches the window as a system key; the taskbar's Close (its
// thumbnail's and the window menu's) as the system command.
const SystemCloseKind k_system_closes[] = {
    {"Alt+F4", WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29},  // bit 29: Alt is down
    {"the taskbar's Close", WM_SYSCOMMAND, SC_CLOSE, 0},
};

void PrintTo(const SystemCloseKind& close, std::ostream* out) {
  *out << close.name;
}

class SystemCloseRun {
 public:
  SystemCloseRun() {
    test::use_as_home(temp.path());
    sources = system_config_sources();
  }

  void set_minimize_to_tray(bool on) {
    Result<AppConfig> config = load_app_config(sources);
    ASSERT_TRUE(config) << config.error().chain();
    std::ofstream(config->data_dir / "launcher-config.json")
        << R"({"language":"ko","autoLogin":false,"autoStart":false,"defaultInstallPath":"",)"
        << R"("downloadLimitMbps":0,"maxConcurrentDownloads":1,"minimizeToTray":)" << (on ? "true" : "false")
        << "}";
  }

  // Runs the launcher's start-up with `steps` going on once its setup has
  // built the tray; answers the exit code and how many steps were done.
  std::pair<int, std::size_t> run(std::vector<Step> steps) {
    const context::AppContext context = shell::win32::test_context();
    shell::win32::Win32HostOptions options;
    options.instance_name = shell::win32::unique_name("system-close");
    options.webview2_loader = LK_STAND_IN_LOADER;
    options.report_failure = [](std::string_view message) { ADD_FAILURE() << message; };
    options.notify_icon = [this](DWORD message, NOTIFYICONDATAW*) {
      tray_added = tray_added || message == NIM_ADD;
      return TRUE;
    };
    shell::win32::Win32Host host(context, std::move(options));
    steps.insert(steps.begin(), [this](Host&) { return tray_added; });
    // The whole start-up runs inside this limit: a loaded machine needs more than one page's.
    Steps running(std::move(steps), std::chrono::seconds(45));
    running.start(host);  // its timer runs in the host's loop
    int code = run_app(host, AppStart{{"lklauncher.exe"}, sources});
    return {code, running.done()};
  }

  test::TempDir temp;
  ConfigSources sources;
  bool tray_added = false;
};

Step press(const SystemCloseKind& close) {
  return [close](Host&) {
    ::PostMessageW(shell::win32::main_window(), close.message, close.wparam, close.lparam);
    return true;
  };
}

// One host run a process: each case is a test of its own.
class SystemClose : public testing::TestWithParam<SystemCloseKind> {};

TEST_P(SystemClose, GoesToTheTrayWhileMinimizeToTrayIsOn) {
  SCOPED_TRACE(GetParam().name);
  SystemCloseRun run;
  auto [code, done] = run.run({press(GetParam()), [](Host& host) { return !host.is_window_visible(); },
                               // still running: the tray's "Show Launcher" brings it back
                               [](Host& host) { return static_cast<bool>(host.show_window()); },
                               [](Host& host) { return host.is_window_visible(); }});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(done, 5U);
}

TEST_P(SystemClose, ClosesTheLauncherWhileMinimizeToTrayIsOff) {
  SCOPED_TRACE(GetParam().name);
  SystemCloseRun run;
  run.set_minimize_to_tray(false);
  auto [code, done] = run.run({press(GetParam()), [](Host&) { return false; }});  // the close ends the run
  EXPECT_EQ(code, 0);
  EXPECT_EQ(done, 2U);
}

INSTANTIATE_TEST_SUITE_P(Closes, SystemClose, testing::ValuesIn(k_system_closes));

}  // namespace
}  // namespace lk
