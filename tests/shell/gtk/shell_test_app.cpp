// A launcher-like program around the GTK host and the test page, for the
// tests that need a second process: a restart with the same data folder, and
// a second start of a running instance.
//
//   shell_test_app ID DATA store VALUE   the page stores VALUE in localStorage
//   shell_test_app ID DATA read          prints the page's first report
//   shell_test_app ID DATA second ARG... a second start, forwarding ARGs
//
// Prints "report <json>" lines and "exit <code>" at the end.
#include <iostream>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "page_script.h"
#include "shell/gtk/gtk_host.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 4) {
    std::cerr << "usage: shell_test_app ID DATA store VALUE | read | second ARG...\n";
    return 2;
  }
  lk::Result<lk::context::AppContext> context =
      lk::context::app_context(lk::context::AssetSet(lk::context::embedded_assets()));
  if (!context) return 3;

  const std::string& mode = args[3];
  lk::shell::gtk::GtkHostOptions options;
  options.application_id = args[1];
  options.data_folder = args[2];
  options.args = {args[0]};
  if (mode == "second") options.args.insert(options.args.end(), args.begin() + 4, args.end());

  lk::shell::gtk::GtkHost host(*context, options);
  lk::test::PageScript script(host);
  if (mode == "store" && args.size() == 5) {
    script.act(R"({"do":"store","key":"lk.test","value":")" + args[4] + "\"}",
               [](const std::string& report) { std::cout << "report " << report << '\n'; });
  }
  host.set_invoke_handler(script.handler());
  int code = host.run({});
  if (mode == "read") std::cout << "report " << script.first_report() << '\n';
  std::cout << "exit " << code << std::endl;
  return code;
}
