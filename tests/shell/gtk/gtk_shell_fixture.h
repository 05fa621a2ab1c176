// The fixture of the real-shell tests: the context with the test page and
// options with a bus name and a data folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <string>

#include "context/app_context.h"
#include "shell/gtk/gtk_host.h"
#include "support/temp_dir.h"

namespace lk::shell::gtk {

// Passes for an ok Result and shows the error's chain otherwise.
inline testing::AssertionResult is_ok(const Result<void>& result) {
  if (result) return testing::AssertionSuccess();
  return testing::AssertionFailure() << result.error().chain();
}

class GtkShell : public testing::Test {
 protected:
  GtkShell() : m_context(*context::app_context(context::AssetSet(context::embedded_assets()))) {}

  GtkHostOptions options() const {
    GtkHostOptions options;
    options.application_id = "com.vantor.lklauncher.test" + std::to_string(getpid());
    options.data_folder = m_temp.path() / "data";
    options.args = {"gtk_host_test"};
    return options;
  }

  GtkWindow* window(GtkHost& host) { return GTK_WINDOW(host.window_for_testing()); }

  test::TempDir m_temp;
  context::AppContext m_context;
};

}  // namespace lk::shell::gtk
