// The real host driven by the stand-in WebView2 runtime: the page, the
// bridge, the events, the page view's visibility, the tray, the close and
// the end of the runtime's processes.
#include "shell/win32/win32_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "platform/environment.h"
#include "shell/page/app_request.h"
#include "shell/win32/host_test_support.h"
#include "shell/win32/stand_in/stand_in_control.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

constexpr wchar_t k_page[] = L"https://lklauncher.example/index.html";
constexpr UINT k_tray_message = WM_APP + 2;  // the host's tray callback message

bool has(const std::string& log, const std::string& line) {
  return log.find(line + "\n") != std::string::npos;
}

// The log's lines that are `line`, or begin with it when `prefix`.
std::size_t count(const std::string& log, const std::string& line, bool prefix = false) {
  std::size_t found = 0;
  std::string wanted = prefix ? line : line + "\n";
  for (std::size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1))
    if (at == 0 || log[at - 1] == '\n') ++found;
  return found;
}

struct TrayCall {
  DWORD message;
  HWND window;
};

struct FilterCall {
  HWND window;
  UINT message;
  DWORD action;
};

// One run of the host on the stand-in runtime, with its page data and tray
// calls kept in the test's own place.
class StandInRun {
 public:
  explicit StandInRun(const std::filesystem::path& library = LK_STAND_IN_LOADER) : runtime(library) {
    EXPECT_TRUE(runtime.loaded());
    local = temp.path() / "local";
    EXPECT_TRUE(platform::set_environment("LK_LOCAL_APP_DATA_FOR_TESTING", text::path_to_utf8(local)));
    options.instance_name = unique_name("page");
    options.webview2_loader = library;
    options.report_failure = [this](std::string_view message) { reports.emplace_back(message); };
    options.notify_icon = [this](DWORD message, NOTIFYICONDATAW* data) {
      tray_calls.push_back({message, data->hWnd});
      return tray_answers.empty() ? TRUE : std::exchange(tray_answers, tray_answers.substr(1))[0] == '1';
    };
    options.change_message_filter = [this](HWND window, UINT message, DWORD action, CHANGEFILTERSTRUCT*) {
      filter_calls.push_back({window, message, action});
      return TRUE;
    };
  }

  // Runs the host; `setup` runs in its setup, then the steps.
  int run(std::vector<Step> steps, std::function<void(Host&)> setup = {}) {
    const context::AppContext context = test_context();
    Win32Host host(context, options);
    if (on_invoke) host.set_invoke_handler(on_invoke);
    if (on_close) host.set_close_request_handler([&host, this] { on_close(host); });
    Steps running(std::move(steps));
    int code = host.run([&](Host& ready) -> Result<void> {
      ++setups;
      if (setup) setup(ready);
      running.start(ready);
      return ok();
    });
    return code;
  }

  std::string log() const { return runtime.log(); }
  Step wait_for(std::string line) {
    return [this, line](Host&) { return has(log(), line); };
  }

  test::TempDir temp;
  std::filesystem::path local;
  test::StandInRuntime runtime;
  Win32HostOptions options;
  InvokeHandler on_invoke;
  std::function<void(Host&)> on_close;
  std::vector<std::string> reports;
  std::vector<TrayCall> tray_calls;
  std::vector<FilterCall> filter_calls;
  std::string tray_answers;  // "0" fails one NIM_ADD or NIM_DELETE, "1" succeeds; then all succeed
  int setups = 0;
};

Step act(std::function<void(Host&)> action) {
  return [action](Host& host) {
    action(host);
    return true;
  };
}

TEST(Win32HostPage, ThePageIsServedFromTheEmbeddedFilesAndABridgeCallRoundTrips) {
  StandInRun run;
  run.on_invoke = [](Invocation call) {
    call.reply.resolve(call.command == "ping" && call.args_json == "{\"a\":1}" ? "\"pong\"" : "\"wrong\"");
  };
  EXPECT_EQ(
      run.run({run.wait_for("loaded"), act([&](Host&) {
                 run.runtime.page_message(k_page,
                                          LR"({"kind":"invoke","id":7,"cmd":"ping","args":"{\"a\":1}"})");
               }),
               run.wait_for(R"(to-page loaded=1 {"kind":"answer","id":7,"ok":true,"json":"\"pong\""})")}),
      0);
  const context::AppContext context = test_context();
  page::AppResponse index = page::app_response(context, "/");
  EXPECT_TRUE(has(run.log(), "served 200 " + std::to_string(index.body->size()) + " text/html")) << run.log();
  EXPECT_TRUE(run.reports.empty());
}

TEST(Win32HostPage, AnEventEmittedDuringSetupReachesThePageOnlyOnceItHasLoaded) {
  StandInRun run;
  const std::string event = R"({"kind":"event","event":"web-auth-error","payload":"\"invalid auth uri\""})";
  EXPECT_EQ(run.run({run.wait_for("to-page loaded=1 " + event)},
                    [](Host& host) { EXPECT_TRUE(host.emit("web-auth-error", "\"invalid auth uri\"")); }),
            0);
  EXPECT_EQ(run.log().find("to-page loaded=0"), std::string::npos) << run.log();
  EXPECT_EQ(count(run.log(), "to-page loaded=1 " + event), 1U);
}

TEST(Win32HostPage, AnEventEmittedWhileThePageReloadsWaitsForTheNewDocument) {
  StandInRun run;
  const std::string event = R"({"kind":"event","event":"web-auth-received","payload":"true"})";
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([&](Host&) {
                       run.runtime.hold_completion(true);
                       run.runtime.reload();
                     }),
                     [&](Host&) { return count(run.log(), "served 200", true) == 2; }, act([&](Host& host) {
                       EXPECT_TRUE(host.emit("web-auth-received", "true"));
                       run.runtime.hold_completion(false);
                     }),
                     run.wait_for("to-page loaded=1 " + event)}),
            0);
  EXPECT_EQ(run.log().find("to-page loaded=0"), std::string::npos) << run.log();
}

TEST(Win32HostPage, ThePageViewIsHiddenWhileTheWindowIsMinimisedOrHiddenAndToldOfMoves) {
  StandInRun run;
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([](Host& host) { EXPECT_TRUE(host.minimize_window()); }),
                     [&](Host&) { return count(run.log(), "visible 0") == 1; },
                     act([](Host& host) { EXPECT_TRUE(host.show_window()); }),
                     [&](Host&) { return count(run.log(), "visible 1") == 2; },
                     act([](Host& host) { EXPECT_TRUE(host.hide_window()); }),
                     [&](Host&) { return count(run.log(), "visible 0") == 2; }, act([](Host& host) {
                       EXPECT_TRUE(host.show_window());
                       ::SetWindowPos(main_window(), nullptr, 40, 30, 0, 0,
                                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                     }),
                     run.wait_for("moved")}),
            0);
}

TEST(Win32HostPage, TheTrayIconIsRemovedWithTheWindowItWasAddedWith) {
  StandInRun run;
  HWND window = nullptr;
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([&](Host&) { window = main_window(); }),
                     act([](Host& host) { EXPECT_TRUE(host.close_window()); })},
                    [](Host& host) {
                      EXPECT_TRUE(host.create_tray({"main-tray", "LKLauncher", {}}, {}));
                    }),
            0);
  ASSERT_EQ(run.tray_calls.size(), 2U);
  EXPECT_EQ(run.tray_calls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(run.tray_calls[1].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_NE(window, nullptr);
  EXPECT_EQ(run.tray_calls[0].window, window);
  EXPECT_EQ(run.tray_calls[1].window, window);
}

TEST(Win32HostPage, TheTrayIconComesBackWhenTheTaskbarDoesAndIsTriedAgainUntilItIsUp) {
  StandInRun run;
  run.tray_answers = "00";  // the taskbar is not up for the first two tries
  run.options.tray_retry_pause = std::chrono::milliseconds(20);
  EXPECT_EQ(run.run({[&](Host&) { return run.tray_calls.size() == 3; }, act([](Host&) {
                       ::PostMessageW(main_window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
                     }),
                     [&](Host&) { return run.tray_calls.size() == 4; }},
                    [](Host& host) {
                      EXPECT_TRUE(host.create_tray({"main-tray", "LKLauncher", {}}, {}));
                    }),
            0);
  ASSERT_EQ(run.tray_calls.size(), 5U);  // the last one removes it
  for (std::size_t call = 0; call < 4; ++call)
    EXPECT_EQ(run.tray_calls[call].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(run.tray_calls[4].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_TRUE(run.reports.empty());
}

// Explorer runs without administrator rights: the elevated launcher's
// window must let its messages in, or the system drops them.
TEST(Win32HostPage, TheWindowLetsInTheTaskbarsMessagesFromProcessesWithoutAdministratorRights) {
  StandInRun run;
  HWND window = nullptr;
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([&window](Host&) { window = main_window(); })}), 0);
  ASSERT_NE(window, nullptr);
  for (UINT message : {::RegisterWindowMessageW(L"TaskbarCreated"), k_tray_message}) {
    bool allowed = std::any_of(run.filter_calls.begin(), run.filter_calls.end(), [&](const FilterCall& call) {
      return call.window == window && call.message == message && call.action == MSGFLT_ALLOW;
    });
    EXPECT_TRUE(allowed) << "message " << message;
  }
}

TEST(Win32HostPage, ATrayIconThatCannotBeAddedIsReportedAndTheLauncherGoesOn) {
  StandInRun run;
  run.tray_answers = "000";
  run.options.tray_attempts = 3;
  run.options.tray_retry_pause = std::chrono::milliseconds(20);
  EXPECT_EQ(run.run({[&](Host&) { return !run.reports.empty(); }},
                    [](Host& host) {
                      EXPECT_TRUE(host.create_tray({"main-tray", "LKLauncher", {}}, {}));
                    }),
            0);
  ASSERT_EQ(run.reports.size(), 1U);
  EXPECT_NE(run.reports[0].find("cannot put its icon in the notification area"), std::string::npos);
  EXPECT_EQ(run.tray_calls.size(), 3U);  // never shown: nothing to remove
}

TEST(Win32HostPage, ALeftClickOnTheTrayIconShowsTheHiddenWindow) {
  StandInRun run;
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([](Host& host) { EXPECT_TRUE(host.hide_window()); }),
                     act([](Host&) { ::PostMessageW(main_window(), k_tray_message, 1, WM_LBUTTONUP); }),
                     [](Host& host) { return host.is_window_visible(); }},
                    [](Host& host) {
                      EXPECT_TRUE(host.create_tray({"main-tray", "LKLauncher", {}}, {}));
                    }),
            0);
}

// The open popup menu of this thread, if any.
HWND open_menu() {
  return thread_window(L"#32768", true);
}

TEST(Win32HostPage, ARightClickOnTheTrayIconOpensTheMenuWhoseItemsGoToTheHandler) {
  StandInRun run;
  std::vector<std::string> chosen;
  TrayIcon tray{"main-tray", "LKLauncher", {{"show", "Show Launcher"}, {"quit", "Quit"}}};
  auto click = [](WPARAM key) {
    return act([key](Host&) {
      ::PostMessageW(open_menu(), WM_KEYDOWN, key, 0);
      ::PostMessageW(open_menu(), WM_KEYUP, key, 0);
    });
  };
  EXPECT_EQ(run.run({run.wait_for("loaded"),
                     act([](Host&) { ::PostMessageW(main_window(), k_tray_message, 1, WM_RBUTTONUP); }),
                     [](Host&) { return open_menu() != nullptr; }, click(VK_DOWN), click(VK_DOWN),
                     click(VK_RETURN), [&](Host&) { return !chosen.empty(); }},
                    [&](Host& host) {
                      EXPECT_TRUE(
                          host.create_tray(tray, [&](std::string_view item) { chosen.emplace_back(item); }));
                    }),
            0);
  EXPECT_EQ(chosen, std::vector<std::string>{"quit"});
}

TEST(Win32HostPage, TheSystemsCloseGoesToTheCloseHandlerAndCloseWindowCloses) {
  StandInRun run;
  int asked = 0;
  run.on_close = [&asked](Host& host) {
    ++asked;
    EXPECT_TRUE(host.hide_window());
  };
  EXPECT_EQ(
      run.run({run.wait_for("loaded"), act([](Host&) { ::PostMessageW(main_window(), WM_CLOSE, 0, 0); }),
               [](Host& host) { return !host.is_window_visible(); },
               act([](Host& host) { EXPECT_TRUE(host.close_window()); }),
               [](Host&) { return false; }}),  // the close ends the run
      0);
  EXPECT_EQ(asked, 1);
}

TEST(Win32HostPage, ClosingTheWindowWhileThePageViewStartsEndsTheRunQuietly) {
  StandInRun run;
  run.runtime.close_parent_on_controller_request();
  EXPECT_EQ(run.run({}), 0);
  EXPECT_TRUE(has(run.log(), "controller aborted")) << run.log();
  EXPECT_TRUE(run.reports.empty()) << run.reports[0];
  EXPECT_EQ(run.setups, 0);
}

TEST(Win32HostPage, AnEndedBrowserProcessMakesThePageViewAnew) {
  StandInRun run;
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([&](Host&) { run.runtime.fail_process(0); }),
                     [&](Host&) { return count(run.log(), "loaded") == 2; },
                     act([&](Host&) { run.runtime.fail_process(1); }),
                     [&](Host&) { return count(run.log(), "loaded") == 3; }}),
            0);
  EXPECT_EQ(count(run.log(), "environment ", true), 2U);  // a new one only for the browser's end
  EXPECT_EQ(count(run.log(), "closed"), 3U);              // the two ended views and the last at the end
  EXPECT_EQ(run.setups, 1);
  EXPECT_TRUE(run.reports.empty());
}

TEST(Win32HostPage, ABrowserProcessThatKeepsEndingEndsTheRunWithAReport) {
  StandInRun run;
  auto end_and_reload = [&](std::size_t loads) {
    return std::vector<Step>{act([&](Host&) { run.runtime.fail_process(0); }),
                             [&, loads](Host&) { return count(run.log(), "loaded") == loads; }};
  };
  std::vector<Step> steps{run.wait_for("loaded")};
  for (std::size_t loads = 2; loads <= 4; ++loads)
    for (Step& step : end_and_reload(loads))
      steps.push_back(std::move(step));
  steps.push_back(act([&](Host&) { run.runtime.fail_process(0); }));
  steps.push_back([](Host&) { return false; });
  EXPECT_EQ(run.run(std::move(steps)), 1);
  ASSERT_EQ(run.reports.size(), 1U);
  EXPECT_NE(run.reports[0].find("browser process keeps ending"), std::string::npos) << run.reports[0];
}

// Only ends close together count: a page that stops now and then over a
// long run is made anew every time.
TEST(Win32HostPage, BrowserEndsFarApartNeverEndTheRun) {
  StandInRun run;
  run.options.page_failure_window = std::chrono::milliseconds(300);
  std::chrono::steady_clock::time_point reloaded;
  std::vector<Step> steps{run.wait_for("loaded")};
  for (std::size_t loads = 2; loads <= 6; ++loads) {
    steps.push_back(act([&](Host&) { run.runtime.fail_process(0); }));
    steps.push_back([&, loads](Host&) {
      if (count(run.log(), "loaded") != loads) return false;
      reloaded = std::chrono::steady_clock::now();
      return true;
    });
    // Past the window, counted from after the host has noted the end.
    steps.push_back(
        [&](Host&) { return std::chrono::steady_clock::now() - reloaded > std::chrono::milliseconds(400); });
  }
  EXPECT_EQ(run.run(std::move(steps)), 0);
  EXPECT_TRUE(run.reports.empty()) << run.reports[0];
  EXPECT_EQ(count(run.log(), "loaded"), 6U);
}

TEST(Win32HostPage, AStartThatFailsNamesItsCause) {
  struct FailureCase {
    const char* step;
    HRESULT failure;
    std::string message_start;
  };
  const FailureCase cases[] = {
      {"environment", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
       "The Microsoft Edge WebView2 Runtime is not installed or cannot be started (error 0x80070002)."},
      {"environment", E_ACCESSDENIED, "WebView2 cannot use the page's data folder "},
      {"environment", E_FAIL, "The Microsoft Edge WebView2 Runtime could not be started from "},
      {"controller", E_FAIL, "WebView2 started but could not show the launcher's page (error 0x80004005)."},
  };
  for (const FailureCase& start : cases) {
    StandInRun run;
    run.runtime.fail_next(start.step, start.failure);
    EXPECT_EQ(run.run({}), 1) << start.message_start;
    ASSERT_EQ(run.reports.size(), 1U) << start.message_start;
    EXPECT_EQ(run.reports[0].rfind(start.message_start, 0), 0U) << run.reports[0];
    EXPECT_EQ(run.setups, 0);
  }
}

TEST(Win32HostPage, ThePageKeepsItsDataBelowTheLocalApplicationData) {
  StandInRun run;
  EXPECT_EQ(run.run({run.wait_for("loaded")}), 0);
  EXPECT_TRUE(
      has(run.log(), "environment loader data=" + text::path_to_utf8(run.local / "LKLauncher" / "webview")))
      << run.log();
}

// The folder dialogs of this thread that are on screen.
std::vector<HWND> folder_dialogs() {
  std::vector<HWND> found;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM into) -> BOOL {
        wchar_t title[64] = {};
        ::GetWindowTextW(window, title, 64);
        if (::IsWindowVisible(window) && std::wstring_view(title) == L"Select Install Folder")
          reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(Win32HostPage, TheFolderDialogOpensOneAtATime) {
  StandInRun run;
  const std::filesystem::path start = run.temp.path() / "Games";
  std::filesystem::create_directories(start);
  std::thread first;
  std::atomic<bool> first_answered{false};
  std::optional<std::string> first_answer = "<not answered>";
  std::optional<std::string> again = "<not answered>";
  EXPECT_EQ(run.run({run.wait_for("loaded"), act([&](Host& host) {
                       first = std::thread([&] {
                         first_answer = host.pick_folder("Select Install Folder", start);
                         first_answered = true;
                       });
                     }),
                     [](Host&) { return folder_dialogs().size() == 1; },
                     // Asked again while it is open (its own loop runs this step): none at once.
                     act([&](Host& host) { again = host.pick_folder("Select Install Folder", start); }),
                     act([&](Host&) {
                       EXPECT_EQ(folder_dialogs().size(), 1U);
                       EXPECT_FALSE(first_answered.load());
                       ::PostMessageW(folder_dialogs().front(), WM_COMMAND, IDCANCEL, 0);
                     }),
                     [&](Host&) { return first_answered.load(); },
                     act([](Host& host) { EXPECT_TRUE(host.close_window()); }),
                     [](Host&) { return false; }}),  // the close ends the run
            0);
  first.join();
  EXPECT_EQ(again, std::nullopt);
  EXPECT_EQ(first_answer, std::nullopt);
}

}  // namespace
}  // namespace lk::shell::win32
