// The desktop host of the system the program is built for: GTK on Linux
// (shell/gtk), WebView2 on Windows (shell/win32). Each of those modules
// defines make_desktop_host(); a program links the one of its system.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/host.h"

namespace lk::context {
struct AppContext;
}

namespace lk::shell {

struct DesktopHostOptions {
  // The process arguments, program path first; a second start forwards them.
  std::vector<std::string> args;
  // Web storage of the page is kept in data_folder/"webview" between runs.
  // The Windows host keeps it below the local application data instead
  // ("LKLauncher\webview"), where WebView2 wants it.
  std::filesystem::path data_folder;
  // The web inspector, for the debug switch only.
  bool developer_tools = false;
};

// `context` must outlive the host.
std::unique_ptr<Host> make_desktop_host(const context::AppContext& context, DesktopHostOptions options);

}  // namespace lk::shell
