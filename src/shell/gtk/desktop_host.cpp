/*
 * Builds the GTK host from the common options, leaving application_id at the default that
 * GtkHostOptions gives it.
 */
#include "shell/desktop_host.h"

#include "shell/gtk/gtk_host.h"

namespace lk::shell {

std::unique_ptr<Host> make_desktop_host(const context::AppContext& context, DesktopHostOptions options) {
  gtk::GtkHostOptions host_options;
  static_cast<DesktopHostOptions&>(host_options) = std::move(options);
  return std::make_unique<gtk::GtkHost>(context, std::move(host_options));
}

}  // namespace lk::shell
