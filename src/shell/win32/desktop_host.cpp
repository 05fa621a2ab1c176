#include "shell/desktop_host.h"

#include "shell/win32/win32_host.h"

namespace lk::shell {

std::unique_ptr<Host> make_desktop_host(const context::AppContext& context, DesktopHostOptions options) {
  win32::Win32HostOptions host_options;
  host_options.args = std::move(options.args);
  host_options.data_folder = std::move(options.data_folder);
  host_options.developer_tools = options.developer_tools;
  return std::make_unique<win32::Win32Host>(context, std::move(host_options));
}

}  // namespace lk::shell
