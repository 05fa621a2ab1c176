// Where the WebView2 environment comes from: WebView2Loader.dll when one is
// given or lies beside the program, else the runtime's own client library,
// EmbeddedBrowserWebView.dll, found as runtime_discovery.h describes, whose
// CreateWebViewEnvironmentWithOptionsInternal makes the environment (what
// the loader itself calls).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/win32/runtime_discovery.h"
#include "shell/win32/webview2.h"

namespace lk::shell::win32 {

// The loaded library that creates environments.
class EnvironmentSource {
 public:
  // `loader` when given must load; empty: WebView2Loader.dll beside the
  // program when it is there, else the runtime (`places` are where an
  // installed one is registered, the documented places when empty).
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
  FoundRuntime m_runtime;
};

}  // namespace lk::shell::win32
