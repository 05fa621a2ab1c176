// Tests that move the real pointer. They run on a display of their own, so
// that no other test's window lies under the pointer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "gtk_shell_fixture.h"
#include "page_script.h"

namespace lk::shell::gtk {
namespace {

using test::PageScript;

TEST_F(GtkShell, OnlyTheUsersLeftPressInTheDragRegionMovesTheWindow) {
  GtkHost host(m_context, options());
  PageScript script(host);
  int x = 0, y = 0, width = 0, height = 0;
  std::thread clicker;
  script.act(R"({"do":"fake-press","selector":"header"})")
      .act(R"({"do":"rect","selector":"#close"})",
           [&](const std::string& report) {
             EXPECT_EQ(std::sscanf(report.c_str(), R"({"x":%d,"y":%d,"width":%d,"height":%d})", &x, &y,
                                   &width, &height),
                       4)
                 << report;
           })
      .run([&](PageScript::Continue next) {
        // Real clicks through the X server's test extension, from beside the
        // loop: on the header's button (no drag region), below the header,
        // and on the header itself.
        int left = 0, top = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(host.web_view_for_testing())), &left, &top);
        std::string command = "xdotool";
        for (auto [at_x, at_y] : {std::pair{x + width / 2, y + height / 2}, {600, 300}, {600, 20}}) {
          command += " mousemove --sync " + std::to_string(left + at_x) + " " + std::to_string(top + at_y) +
                     " click 1";
        }
        clicker = std::thread([command] { EXPECT_EQ(std::system(command.c_str()), 0) << command; });
        test::when([&] { return host.drag_requests_for_testing() >= 1; }, next);
      })
      .act(R"({"do":"presses"})", [](const std::string& report) {
        // The header's press came last, so the page has seen all three.
        EXPECT_EQ(report, R"({"presses":3})");
      });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  clicker.join();
  EXPECT_TRUE(script.finished());
  // Neither the page's own synthetic press, nor the button, nor the page
  // below the header asked for a move; the header did, once.
  EXPECT_EQ(host.drag_requests_for_testing(), 1);
}

}  // namespace
}  // namespace lk::shell::gtk
