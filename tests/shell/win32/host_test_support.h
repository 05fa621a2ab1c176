// What the Windows host's tests share: a unique instance name, the test
// context, and a run of the real host whose steps go on from its own loop.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/app_context.h"
#include "shell/win32/win32_host.h"

namespace lk::shell::win32 {

inline std::string unique_name(std::string_view kind) {
  std::random_device random;
  return "lk-test-" + std::string(kind) + "-" + std::to_string(random()) + "-" + std::to_string(random());
}

inline context::AppContext test_context() {
  Result<context::AppContext> made = context::app_context(context::AssetSet(context::embedded_assets()));
  EXPECT_TRUE(made) << made.error().chain();
  return std::move(*made);
}

// One step of a run: it is asked again every few milliseconds until it
// answers true; then the next one goes on.
using Step = std::function<bool(Host&)>;

// Runs the steps from a timer of the host's own loop, after setup, and ends
// the run with exit(0) after the last one (or exit(99) with a failure when
// they take longer than `limit`).
class Steps {
 public:
  explicit Steps(std::vector<Step> steps, std::chrono::milliseconds limit = std::chrono::seconds(20))
      : m_steps(std::move(steps)), m_deadline(std::chrono::steady_clock::now() + limit) {}

  // Call it from setup.
  void start(Host& host) {
    m_host = &host;
    s_running = this;
    m_timer = ::SetTimer(nullptr, 0, 10, &Steps::tick);
  }

  ~Steps() {
    if (m_timer != 0) ::KillTimer(nullptr, m_timer);
    if (s_running == this) s_running = nullptr;
  }

  std::size_t done() const { return m_next; }

 private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    Steps* steps = s_running;
    if (steps == nullptr || steps->m_host == nullptr || steps->m_finished) return;
    if (steps->m_next < steps->m_steps.size() && steps->m_steps[steps->m_next](*steps->m_host))
      ++steps->m_next;
    if (steps->m_next == steps->m_steps.size()) {
      steps->m_finished = true;
      steps->m_host->exit(0);
    } else if (std::chrono::steady_clock::now() > steps->m_deadline) {
      steps->m_finished = true;
      ADD_FAILURE() << "step " << steps->m_next << " did not happen in time";
      steps->m_host->exit(99);
    }
  }

  static inline Steps* s_running = nullptr;
  std::vector<Step> m_steps;
  std::chrono::steady_clock::time_point m_deadline;
  Host* m_host = nullptr;
  UINT_PTR m_timer = 0;
  std::size_t m_next = 0;
  bool m_finished = false;
};

// A window of this thread by its class, the visible ones alone when asked
// (tests of other processes show theirs on the same desktop).
inline HWND thread_window(std::wstring_view class_name, bool visible_only = false) {
  struct Search {
    std::wstring_view class_name;
    bool visible_only;
    HWND found = nullptr;
  } search{class_name, visible_only};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM into) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(into);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (std::wstring_view(name) != wanted->class_name) return TRUE;
        if (wanted->visible_only && ::IsWindowVisible(window) == FALSE) return TRUE;
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The window "main" of the host that runs on this thread.
inline HWND main_window() {
  return thread_window(L"LKLauncherMainWindow");
}

}  // namespace lk::shell::win32
