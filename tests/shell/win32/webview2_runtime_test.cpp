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
  // A registration that counts as the user's, or as the machine's.
  RuntimeRegistration place(const fs::path& application, bool per_user = true) const {
    return {HKEY_CURRENT_USER, key(), 0, {application}, per_user};
  }

 private:
  std::wstring m_root;
};

fs::path client_library(const fs::path& application, const std::string& version) {
  return application / version / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
}

// The stand-in as the client library of `version`'s folder (of `application`
// itself when `version` is empty).
fs::path lay_out_runtime(const fs::path& application, const std::string& version) {
  fs::path library = client_library(application, version);
  fs::create_directories(library.parent_path());
  fs::copy_file(LK_STAND_IN_RUNTIME, library);
  return library;
}

TEST(WebView2Runtime, WithoutARegistrationTheRuntimeIsNotInstalled) {
  test::TempDir temp;
  TestRegistration registration;
  Result<FoundRuntime> found = find_installed_runtime({registration.place(temp.path())}, false);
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
  EXPECT_FALSE(find_installed_runtime({registration.place(temp.path())}, false));
}

TEST(WebView2Runtime, ARegisteredVersionWithoutItsLibraryIsNamed) {
  test::TempDir temp;
  TestRegistration registration;
  registration.set_version(L"120.0.2210.91");
  Result<FoundRuntime> found = find_installed_runtime({registration.place(temp.path())}, false);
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
  Result<FoundRuntime> found = find_installed_runtime(
      {broken.place(temp.path() / "machine"), installed.place(temp.path() / "user")}, false);
  ASSERT_TRUE(found) << found.error().chain();
  EXPECT_EQ(found->version, L"120.0.2210.91");
  EXPECT_EQ(found->client_library, library);
}

TEST(WebView2Runtime, AVersionIsNumbersBetweenSingleDots) {
  for (const wchar_t* version : {L"120.0.2210.91", L"1", L"0.0.0.1", L"99999.0"})
    EXPECT_TRUE(is_runtime_version(version)) << platform::win32::to_utf8(version);
  for (const wchar_t* text : {L"", L".", L"..", L"120..0", L".120.0", L"120.0.", L"120.0\\..\\x", L"120.0/1",
                              L"C:\\Users\\Public\\planted", L"120.0 ", L"１２０.0", L"-1.0"})
    EXPECT_FALSE(is_runtime_version(text)) << platform::win32::to_utf8(text);
}

// A value that names a folder, not a version, leads nowhere: the runtime
// counts as not installed, whatever lies where the value points.
TEST(WebView2Runtime, AValueThatNamesAFolderIsNoRegistration) {
  test::TempDir temp;
  const fs::path application = temp.path() / "Local" / "Application";
  const fs::path planted = temp.path() / "planted";
  fs::create_directories(application);
  struct Case {
    std::wstring value;
    fs::path leads_to;  // the folder the value would name below the application folder
  };
  const std::vector<Case> cases{
      {planted.wstring(), planted},
      {L"..", application.parent_path()},
      {L"120.0.2210.91\\..\\..\\planted", application.parent_path() / "planted"},
      {L"..\\..\\planted", planted},
  };
  for (const Case& value : cases) {
    lay_out_runtime(value.leads_to, "");
    TestRegistration registration;
    registration.set_version(value.value);
    for (bool elevated : {false, true}) {
      Result<FoundRuntime> found = find_installed_runtime({registration.place(application)}, elevated);
      ASSERT_FALSE(found) << text::path_to_utf8(found->client_library);
      EXPECT_NE(found.error().message().find("is not installed"), std::string::npos)
          << found.error().message();
    }
    fs::remove_all(value.leads_to / "EBWebView");
  }
}

// The user's registry is the user's to write: with administrator rights the
// launcher takes the user's runtime only when the machine has none.
TEST(WebView2Runtime, AnElevatedRunTakesTheUsersRuntimeOnlyWithoutAMachineOne) {
  test::TempDir temp;
  TestRegistration machine;
  TestRegistration user;
  user.set_version(L"120.0.2210.91");
  const fs::path user_library = lay_out_runtime(temp.path() / "user", "120.0.2210.91");
  const std::vector<RuntimeRegistration> places{user.place(temp.path() / "user"),
                                                machine.place(temp.path() / "machine", false)};

  // No machine registration: both take the user's.
  for (bool elevated : {false, true}) {
    Result<FoundRuntime> found = find_installed_runtime(places, elevated);
    ASSERT_TRUE(found) << found.error().chain();
    EXPECT_EQ(found->client_library, user_library);
  }

  // A machine registration comes first; an elevated run keeps to it even
  // when its library is missing.
  machine.set_version(L"121.0.1.1");
  Result<FoundRuntime> unelevated = find_installed_runtime(places, false);
  ASSERT_TRUE(unelevated) << unelevated.error().chain();
  EXPECT_EQ(unelevated->client_library, user_library);
  Result<FoundRuntime> elevated = find_installed_runtime(places, true);
  ASSERT_FALSE(elevated);
  EXPECT_NE(elevated.error().message().find(
                text::path_to_utf8(client_library(temp.path() / "machine", "121.0.1.1")) + " is missing"),
            std::string::npos)
      << elevated.error().message();

  const fs::path machine_library = lay_out_runtime(temp.path() / "machine", "121.0.1.1");
  for (bool run_elevated : {false, true}) {
    Result<FoundRuntime> found = find_installed_runtime(places, run_elevated);
    ASSERT_TRUE(found) << found.error().chain();
    EXPECT_EQ(found->client_library, machine_library);
    EXPECT_EQ(found->version, L"121.0.1.1");
  }
}

TEST(WebView2Runtime, AnX86OnlyRuntimeIsNamedAsTheWrongOne) {
  test::TempDir temp;
  TestRegistration registration;
  registration.set_version(L"120.0.2210.91");
  const fs::path x86 = temp.path() / "120.0.2210.91" / "EBWebView" / "x86";
  fs::create_directories(x86);
  fs::copy_file(LK_STAND_IN_RUNTIME, x86 / "EmbeddedBrowserWebView.dll");
  Result<FoundRuntime> found = find_installed_runtime({registration.place(temp.path())}, false);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(),
            "The Microsoft Edge WebView2 Runtime in " + text::path_to_utf8(temp.path() / "120.0.2210.91") +
                " is the 32-bit (x86) one, which this 64-bit launcher cannot use. Install the x64 WebView2 "
                "Runtime and start the launcher again.");
}

// The variable chooses the runtime, as it does for Microsoft's loader: a
// folder without the library is named, not passed over for another runtime.
TEST(WebView2Runtime, TheVariablesFolderWithoutTheLibraryIsNamed) {
  test::TempDir temp;
  TestRegistration registration;
  registration.set_version(L"120.0.2210.91");
  lay_out_runtime(temp.path() / "installed", "120.0.2210.91");
  const fs::path fixed = temp.path() / "fixed";
  fs::create_directories(fixed);
  ASSERT_TRUE(platform::set_environment("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", text::path_to_utf8(fixed)));
  Result<FoundRuntime> found = find_runtime({registration.place(temp.path() / "installed")}, false);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(),
            "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names " + text::path_to_utf8(fixed) + ", but " +
                text::path_to_utf8(client_library(fixed, "")) +
                " is missing. Repair or reinstall the WebView2 Runtime and start the launcher again.");

  lay_out_runtime(fixed, "");
  found = find_runtime({registration.place(temp.path() / "installed")}, false);
  ASSERT_TRUE(found) << found.error().chain();
  EXPECT_EQ(found->kind, RuntimeKind::FixedVersion);
  EXPECT_EQ(found->client_library, client_library(fixed, ""));
  ASSERT_TRUE(platform::unset_environment("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"));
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
