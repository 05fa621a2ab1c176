// Where the WebView2 environment comes from: WebView2Loader.dll when one is
// given or lies beside the program, else the Evergreen WebView2 Runtime that
// is installed for the machine or the user. The runtime is found the way
// Microsoft documents its detection: the EdgeUpdate client key of the
// runtime holds its version in the value "pv", and the version's folder
// holds the runtime's own client library, EmbeddedBrowserWebView.dll, whose
// CreateWebViewEnvironmentWithOptionsInternal makes the environment (what
// the loader itself calls).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/win32/webview2.h"

namespace lk::shell::win32 {

// One place where the runtime registers an installation.
struct RuntimeRegistration {
  HKEY root = nullptr;
  std::wstring key;  // holds "pv"
  REGSAM view = 0;   // KEY_WOW64_32KEY for the machine's 32-bit view, else 0
  // The folder of the version folders ("...\Microsoft\EdgeWebView\Application").
  std::filesystem::path application_folder;
};

// The documented places: the machine's (both registry views), then the user's.
std::vector<RuntimeRegistration> documented_runtime_registrations();

struct InstalledRuntime {
  std::wstring version;
  std::filesystem::path client_library;
};

// The first registration with a version whose client library is there; an
// error that names what is missing when none is.
Result<InstalledRuntime> find_installed_runtime(const std::vector<RuntimeRegistration>& places);

// The loaded library that creates environments.
class EnvironmentSource {
 public:
  // `loader` when given must load; empty: WebView2Loader.dll beside the
  // program when it is there, else the installed runtime (`places`, the
  // documented ones when empty).
  static Result<EnvironmentSource> load(const std::filesystem::path& loader,
                                        std::vector<RuntimeRegistration> places);

  EnvironmentSource(EnvironmentSource&& other) noexcept;
  EnvironmentSource& operator=(EnvironmentSource&& other) noexcept;
  ~EnvironmentSource();

  // Starts making an environment with its data in `user_data_folder`; the
  // handler gets the outcome through the message loop.
  HRESULT create(const std::filesystem::path& user_data_folder,
                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

  // What was loaded, for messages.
  const std::filesystem::path& path() const { return m_path; }

 private:
  EnvironmentSource() = default;
  HMODULE m_module = nullptr;
  std::filesystem::path m_path;
  CreateEnvironmentFunction m_from_loader = nullptr;
  CreateRuntimeEnvironmentFunction m_from_runtime = nullptr;
  std::wstring m_runtime_version;
};

}  // namespace lk::shell::win32
