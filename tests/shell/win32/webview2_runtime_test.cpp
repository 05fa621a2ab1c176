// The built-in runtime discovery against a runtime laid out by the test: a
// registration of its own below the current user's key (removed after) and
// the version folder in the test's temp folder.
#include "shell/win32/webview2_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/environment.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/host_test_support.h"
#include "shell/win32/stand_in/stand_in_control.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

namespace fs = std::filesystem;

// A registration key that only this test uses.
class TestRegistration {
 public:
  TestRegistration() : m_root(L"Software\\" + platform::win32::to_wide(unique_name("runtime"))) {}
  ~TestRegistration() { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str()); }

  std::wstring key() const { return m_root + L"\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"; }
  void set_version(const std::wstring& version) {
    auto bytes = static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key().c_str(), L"pv", REG_SZ, version.c_str(), bytes),
              ERROR_SUCCESS);
  }
  RuntimeRegistration place(const fs::path& application) const {
    return {HKEY_CURRENT_USER, key(), 0, application};
  }

 private:
  std::wstring m_root;
};

fs::path client_library(const fs::path& application, const std::string& version) {
  return application / version / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
}

fs::path lay_out_runtime(const fs::path& application, const std::string& version) {
  fs::path library = client_library(application, version);
  fs::create_directories(library.parent_path());
  fs::copy_file(LK_STAND_IN_RUNTIME, library);
  return library;
}

TEST(WebView2Runtime, WithoutARegistrationTheRuntimeIsNotInstalled) {
  test::TempDir temp;
  TestRegistration registration;
  Result<InstalledRuntime> found = find_installed_runtime({registration.place(temp.path())});
  ASSERT_FALSE(found);
  EXPECT_EQ(
      found.error().message(),
      "The Microsoft Edge WebView2 Runtime is not installed. Install the WebView2 Runtime and start the "
      "launcher again.");
}

TEST(WebView2Runtime, AnUninstalledVersionCountsAsNone) {
  test::TempDir temp;
  TestRegistration registration;
  registration.set_version(L"0.0.0.0");
  lay_out_runtime(temp.path(), "0.0.0.0");
  EXPECT_FALSE(find_installed_runtime({registration.place(temp.path())}));
}

TEST(WebView2Runtime, ARegisteredVersionWithoutItsLibraryIsNamed) {
  test::TempDir temp;
  TestRegistration registration;
  registration.set_version(L"120.0.2210.91");
  Result<InstalledRuntime> found = find_installed_runtime({registration.place(temp.path())});
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().message().find(text::path_to_utf8(client_library(temp.path(), "120.0.2210.91")) +
                                         " is missing"),
            std::string::npos)
      << found.error().message();
}

TEST(WebView2Runtime, TheFirstRegistrationWithItsLibraryIsFound) {
  test::TempDir temp;
  TestRegistration broken;
  broken.set_version(L"119.0.1.1");
  TestRegistration installed;
  installed.set_version(L"120.0.2210.91");
  fs::path library = lay_out_runtime(temp.path() / "user", "120.0.2210.91");
  Result<InstalledRuntime> found =
      find_installed_runtime({broken.place(temp.path() / "machine"), installed.place(temp.path() / "user")});
  ASSERT_TRUE(found) << found.error().chain();
  EXPECT_EQ(found->version, L"120.0.2210.91");
  EXPECT_EQ(found->client_library, library);
}

TEST(WebView2Runtime, WithoutALoaderTheHostShowsThePageFromTheInstalledRuntime) {
  test::TempDir temp;
  TestRegistration registration;
  registration.set_version(L"120.0.2210.91");
  fs::path library = lay_out_runtime(temp.path() / "Application", "120.0.2210.91");
  ASSERT_TRUE(platform::set_environment("LK_LOCAL_APP_DATA_FOR_TESTING", text::path_to_utf8(temp.path())));
  test::StandInRuntime runtime(library);

  const context::AppContext context = test_context();
  Win32HostOptions options;
  options.instance_name = unique_name("runtime-host");
  options.runtime_registrations = {registration.place(temp.path() / "Application")};
  options.report_failure = [](std::string_view message) { ADD_FAILURE() << message; };
  Win32Host host(context, std::move(options));
  Steps steps({[&runtime](Host&) { return runtime.log().find("loaded\n") != std::string::npos; }});
  EXPECT_EQ(host.run([&steps](Host& ready) -> Result<void> {
    steps.start(ready);
    return ok();
  }),
            0);
  EXPECT_EQ(runtime.log().find("environment runtime version=120.0.2210.91 data=" +
                               text::path_to_utf8(temp.path() / "LKLauncher" / "webview") + "\n"),
            0U)
      << runtime.log();
}

}  // namespace
}  // namespace lk::shell::win32
