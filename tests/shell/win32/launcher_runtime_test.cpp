// The real lklauncher.exe finding the WebView2 runtime (the stand-in) where
// Microsoft documents it, and nowhere else: each run is a child process
// with a home of its own, and the stand-in writes to a log file from the
// moment it is loaded. A run that refuses shows its error box, whose text
// the test reads before it ends the child.
//
// The registrations are the documented keys themselves. They are written
// only into the test prefix of wine, and only when absent, and removed
// after; the runtime's base folders are the test's own (development builds
// take Program Files from LK_PROGRAM_FILES_..._FOR_TESTING).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t k_client_key[] = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string utf8(const fs::path& path) {
  return text::path_to_utf8(path);
}

// The runtime's EdgeUpdate registration in `root`'s `view`, made by the test
// and removed with it (the whole "Microsoft\EdgeUpdate" key, which was not
// there before).
class DocumentedRegistration {
 public:
  DocumentedRegistration(HKEY root, const std::wstring& software, REGSAM view)
      : m_root(root), m_software(software), m_view(view) {
    HKEY existing = nullptr;
    std::wstring edge_update = software + L"\\Microsoft\\EdgeUpdate";
    m_ours = under_wine() && ::RegOpenKeyExW(root, edge_update.c_str(), 0, KEY_READ | view, &existing) ==
                                 ERROR_FILE_NOT_FOUND;
    if (existing != nullptr) ::RegCloseKey(existing);
  }
  ~DocumentedRegistration() {
    if (!m_ours) return;
    HKEY microsoft = nullptr;
    std::wstring parent = m_software + L"\\Microsoft";
    if (::RegOpenKeyExW(m_root, parent.c_str(), 0, KEY_ALL_ACCESS | m_view, &microsoft) == ERROR_SUCCESS) {
      ::RegDeleteTreeW(microsoft, L"EdgeUpdate");
      ::RegCloseKey(microsoft);
    }
  }
  DocumentedRegistration(const DocumentedRegistration&) = delete;
  DocumentedRegistration& operator=(const DocumentedRegistration&) = delete;

  // False on a machine whose registry the test must not touch.
  bool ours() const { return m_ours; }

  void set_version(const std::wstring& version) {
    std::wstring key = m_software + L"\\" + k_client_key;
    HKEY client = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(m_root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | m_view, nullptr, &client,
                                nullptr),
              ERROR_SUCCESS);
    auto bytes = static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(
        ::RegSetValueExW(client, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()), bytes),
        ERROR_SUCCESS);
    ::RegCloseKey(client);
  }

 private:
  HKEY m_root;
  std::wstring m_software;
  REGSAM m_view;
  bool m_ours = false;
};

// The stand-in as the client library of the runtime folder `folder`.
void lay_out_runtime(const fs::path& folder) {
  fs::path library = folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
  fs::create_directories(library.parent_path());
  fs::copy_file(LK_STAND_IN_RUNTIME, library, fs::copy_options::overwrite_existing);
}

fs::path application_folder(const fs::path& base) {
  return base / "Microsoft" / "EdgeWebView" / "Application";
}

struct LauncherOutcome {
  std::string log;                    // what the stand-in wrote
  std::optional<std::string> report;  // the error box's text, when it showed one
};

// The text of a message box of process `id`, when one is open.
std::optional<std::string> error_box_text(DWORD id) {
  struct Search {
    DWORD id;
    std::optional<std::string> text;
  } search{id, std::nullopt};
  ::EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(into);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = {};
        ::GetClassNameW(window, name, 16);
        if (owner != wanted->id || std::wstring_view(name) != L"#32770") return TRUE;
        std::string text;
        ::EnumChildWindows(
            window,
            [](HWND child, LPARAM collected) -> BOOL {
              wchar_t kind[16] = {};
              ::GetClassNameW(child, kind, 16);
              wchar_t line[2048] = {};
              if (_wcsicmp(kind, L"Static") == 0 && ::GetWindowTextW(child, line, 2048) > 0)
                *reinterpret_cast<std::string*>(collected) += platform::win32::to_utf8(line);
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        wanted->text = text;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run of the launcher in a home of its own, with the test's Program Files.
class LauncherRun {
 public:
  LauncherRun() {
    environment = test::home_environment(home());
    environment.push_back({"LK_STAND_IN_LOG", utf8(log_path())});
    environment.push_back({"LK_PROGRAM_FILES_X86_FOR_TESTING", utf8(program_files_x86())});
    environment.push_back({"LK_PROGRAM_FILES_FOR_TESTING", utf8(program_files())});
    environment.push_back({"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", std::nullopt});
  }

  fs::path home() const { return temp.path() / "home"; }
  fs::path local_app_data() const { return home() / "AppData" / "Local"; }
  fs::path program_files_x86() const { return temp.path() / "Program Files (x86)"; }
  fs::path program_files() const { return temp.path() / "Program Files"; }
  fs::path log_path() const { return temp.path() / "stand-in.log"; }

  // Runs `program` until the page has loaded or the launcher shows its
  // error box, then ends it.
  LauncherOutcome run(const fs::path& program = LK_LAUNCHER_PROGRAM) {
    LauncherOutcome outcome;
    platform::ProcessOptions options{.program = program, .environment = environment};
    options.output = platform::OutputMode::Null;
    Result<platform::ChildProcess> child = platform::ChildProcess::start(options);
    EXPECT_TRUE(child) << child.error().chain();
    if (!child) return outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && platform::is_process_alive(child->id())) {
      outcome.log = read_file(log_path());
      if (outcome.log.find("\nloaded\n") != std::string::npos) break;
      // The box's text comes a moment after the box itself.
      std::optional<std::string> box = error_box_text(child->id());
      if (box && !box->empty()) {
        outcome.report = box;
        break;
      }
      ::Sleep(50);
    }
    outcome.log = read_file(log_path());
    EXPECT_TRUE(outcome.report || outcome.log.find("\nloaded\n") != std::string::npos)
        << "the launcher neither loaded its page nor reported why; the stand-in saw:\n"
        << outcome.log;
    (void)child->kill();
    (void)child->wait();
    return outcome;
  }

  test::TempDir temp;
  std::vector<platform::EnvironmentOverride> environment;
};

constexpr char k_not_installed[] =
    "The Microsoft Edge WebView2 Runtime is not installed. Install the WebView2 Runtime and start the "
    "launcher "
    "again.";

TEST(LauncherRuntime, AMachineRuntimeRegisteredInThe32BitViewIsFoundAndLoaded) {
  DocumentedRegistration machine(HKEY_LOCAL_MACHINE, L"SOFTWARE", KEY_WOW64_32KEY);
  if (!machine.ours()) GTEST_SKIP() << "only in wine's test prefix without a WebView2 runtime";
  LauncherRun run;
  machine.set_version(L"120.0.2210.91");
  const fs::path version = application_folder(run.program_files_x86()) / "120.0.2210.91";
  lay_out_runtime(version);
  LauncherOutcome outcome = run.run();
  EXPECT_FALSE(outcome.report) << *outcome.report;
  EXPECT_NE(
      outcome.log.find("attached " + utf8(version / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll")),
      std::string::npos)
      << outcome.log;
  EXPECT_NE(outcome.log.find("environment runtime version=120.0.2210.91 data="), std::string::npos)
      << outcome.log;
}

// A per-user value that names a folder instead of a version: the elevated
// launcher loads nothing from it.
TEST(LauncherRuntime, AUsersVersionThatNamesAnotherFolderIsRefused) {
  DocumentedRegistration user(HKEY_CURRENT_USER, L"Software", 0);
  if (!user.ours()) GTEST_SKIP() << "only in wine's test prefix without a WebView2 runtime";
  struct Case {
    std::wstring value;
    std::string planted;  // below the test's folder
  };
  for (const Case& value :
       std::vector<Case>{{L"", "planted"},
                         {L"..", "home/AppData/Local/Microsoft/EdgeWebView"},
                         {L"120.0.2210.91\\..\\..\\..\\..\\..\\..\\..\\planted", "planted"}}) {
    LauncherRun run;
    const fs::path planted = run.temp.path() / value.planted;
    lay_out_runtime(planted);
    user.set_version(value.value.empty() ? planted.wstring() : value.value);
    fs::create_directories(application_folder(run.local_app_data()));
    LauncherOutcome outcome = run.run();
    SCOPED_TRACE(utf8(planted));
    EXPECT_EQ(outcome.log, "");
    ASSERT_TRUE(outcome.report);
    EXPECT_EQ(*outcome.report, k_not_installed);
  }
}

TEST(LauncherRuntime, TheVariableNamesAFixedVersionRuntimeBelowProgramFiles) {
  LauncherRun run;
  const fs::path fixed = run.program_files() / "WebView2 Fixed";
  lay_out_runtime(fixed);
  run.environment.back().value = utf8(fixed);
  LauncherOutcome outcome = run.run();
  EXPECT_FALSE(outcome.report) << *outcome.report;
  EXPECT_NE(outcome.log.find("attached " + utf8(fixed / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll")),
            std::string::npos)
      << outcome.log;
  EXPECT_NE(outcome.log.find("environment fixed-version runtime version="), std::string::npos) << outcome.log;
}

// The variable comes from the user's environment, which an unelevated
// process can set: with administrator rights a folder anybody can write is
// not taken.
TEST(LauncherRuntime, TheVariableNamingAFolderOutsideProgramFilesIsIgnored) {
  LauncherRun run;
  const fs::path planted = run.temp.path() / "planted";
  lay_out_runtime(planted);
  run.environment.back().value = utf8(planted);
  LauncherOutcome outcome = run.run();
  EXPECT_EQ(outcome.log, "");
  ASSERT_TRUE(outcome.report);
  EXPECT_EQ(*outcome.report, k_not_installed);
}

TEST(LauncherRuntime, TheFixedVersionRuntimeBesideTheProgramIsTaken) {
  LauncherRun run;
  const fs::path folder = run.temp.path() / "launcher";
  fs::create_directories(folder);
  fs::copy_file(LK_LAUNCHER_PROGRAM, folder / "lklauncher.exe");
  lay_out_runtime(folder / "WebView2Runtime");
  LauncherOutcome outcome = run.run(folder / "lklauncher.exe");
  EXPECT_FALSE(outcome.report) << *outcome.report;
  EXPECT_NE(outcome.log.find("attached " + utf8(folder / "WebView2Runtime" / "EBWebView" / "x64" /
                                                "EmbeddedBrowserWebView.dll")),
            std::string::npos)
      << outcome.log;
  EXPECT_NE(outcome.log.find("environment fixed-version runtime version="), std::string::npos) << outcome.log;
}

}  // namespace
}  // namespace lk::shell::win32
