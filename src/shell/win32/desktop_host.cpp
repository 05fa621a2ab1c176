/*
 * Creates the Windows host, moving the common options into the base part of its own and leaving
 * the rest at their defaults.
 */
#include "shell/desktop_host.h"

#include "shell/win32/win32_host.h"

namespace lk::shell {

std::unique_ptr<Host> make_desktop_host(const context::AppContext& context, DesktopHostOptions options) {
  win32::Win32HostOptions host_options;
  static_cast<DesktopHostOptions&>(host_options) = std::move(options);
  return std::make_unique<win32::Win32Host>(context, std::move(host_options));
}

}  // namespace lk::shell
