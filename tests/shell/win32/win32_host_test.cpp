#include "shell/win32/win32_host.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "shell/win32/host_test_support.h"
#include "shell/win32/single_instance.h"
#include "support/temp_dir.h"

namespace lk::shell::win32 {
namespace {

// What a failed run leaves behind: its exit code, the reports in order, and whether setup was
// reached.
struct FailedStart {
  int code = 0;
  std::vector<std::string> reports;
  bool setup_ran = false;
};

FailedStart run_with_loader(const std::filesystem::path& loader) {
  const context::AppContext context = test_context();
  FailedStart outcome;
  Win32HostOptions options;
  options.instance_name = unique_name("host");
  options.webview2_loader = loader;
  options.report_failure = [&outcome](std::string_view message) { outcome.reports.emplace_back(message); };
  Win32Host host(context, std::move(options));
  outcome.code = host.run([&outcome](Host&) -> Result<void> {
    outcome.setup_ran = true;
    return ok();
  });
  return outcome;
}

TEST(Win32Host, WithoutTheLoaderTheRunFailsWithAClearReport) {
  test::TempDir temp;
  // The temporary folder is empty, so the path names a file that does not exist.
  FailedStart outcome = run_with_loader(temp.path() / "WebView2Loader.dll");
  EXPECT_EQ(outcome.code, 1);
  EXPECT_FALSE(outcome.setup_ran);
  ASSERT_EQ(outcome.reports.size(), 1U);
  EXPECT_NE(outcome.reports[0].find("The launcher cannot show its window: "), std::string::npos)
      << outcome.reports[0];
  EXPECT_NE(outcome.reports[0].find("WebView2Loader.dll is missing or cannot be loaded."), std::string::npos);
  // 126 is the Windows code ERROR_MOD_NOT_FOUND.
  EXPECT_NE(outcome.reports[0].find("(os error 126)"), std::string::npos) << outcome.reports[0];
}

TEST(Win32Host, WithoutTheRuntimeTheRunFailsWithAClearReport) {
  // The fake loader loads properly, but its function answers with ERROR_FILE_NOT_FOUND as an
  // HRESULT: code 2 becomes 0x80070002, the number in the report.
  FailedStart outcome = run_with_loader(LK_FAKE_WEBVIEW2_LOADER);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_FALSE(outcome.setup_ran);
  ASSERT_EQ(outcome.reports.size(), 1U);
  EXPECT_EQ(
      outcome.reports[0],
      "The Microsoft Edge WebView2 Runtime is not installed or cannot be started (error 0x80070002). Install "
      "the WebView2 Runtime and start the launcher again.");
}

TEST(Win32Host, ASecondRunForwardsItsStartAndAnswersZeroAtOnce) {
  const std::string name = unique_name("host");
  Result<SingleInstance> first = SingleInstance::claim(name);
  ASSERT_TRUE(first && first->is_first());
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<InstanceStart> received;
  ASSERT_TRUE(first->listen([&](InstanceStart start) {
    std::lock_guard lock(mutex);
    received = std::move(start);
    arrived.notify_all();
  }));

  const context::AppContext context = test_context();
  Win32HostOptions options;
  options.instance_name = name;
  options.args = {"LKLauncher.exe", "lklauncher://signin?code=1 2"};
  options.report_failure = [](std::string_view message) { ADD_FAILURE() << message; };
  Win32Host host(context, std::move(options));
  bool setup_ran = false;
  EXPECT_EQ(host.run([&setup_ran](Host&) -> Result<void> {
    setup_ran = true;
    return ok();
  }),
            0);
  EXPECT_FALSE(setup_ran);

  std::unique_lock lock(mutex);
  arrived.wait(lock, [&] { return received.has_value(); });
  EXPECT_EQ(received->args, (std::vector<std::string>{"LKLauncher.exe", "lklauncher://signin?code=1 2"}));
  EXPECT_FALSE(received->cwd.empty());
}

// A first instance that takes nothing (its own error box open): the second
// start tells why and ends.
TEST(Win32Host, ASecondRunGivesUpOnAFirstThatTakesNothingWithAReport) {
  const std::string name = unique_name("host");
  Result<SingleInstance> first = SingleInstance::claim(name);
  ASSERT_TRUE(first && first->is_first());
  const context::AppContext context = test_context();
  std::vector<std::string> reports;
  Win32HostOptions options;
  options.instance_name = name;
  options.forward_timeout = std::chrono::milliseconds(300);
  options.report_failure = [&reports](std::string_view message) { reports.emplace_back(message); };
  Win32Host host(context, std::move(options));
  EXPECT_EQ(host.run([](Host&) -> Result<void> { return ok(); }), 1);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].rfind("The launcher is already running but does not answer.", 0), 0U) << reports[0];
}

}  // namespace
}  // namespace lk::shell::win32
