// The launcher's shell for the benchmark: the GTK host with the bench page
// embedded. Prints "painted" once the page says so, then waits for a line on
// standard input (the benchmark reads its memory meanwhile) and exits.
#include <iostream>
#include <string>

#include "context/app_context.h"
#include "shell/gtk/gtk_host.h"

int main(int argc, char** argv) {
  lk::Result<lk::context::AppContext> context =
      lk::context::app_context(lk::context::AssetSet(lk::context::embedded_assets()));
  if (!context || argc != 3) {
    std::cerr << "usage: shell_bench_app APPLICATION-ID DATA-FOLDER\n";
    return 2;
  }
  lk::shell::gtk::GtkHostOptions options;
  options.application_id = argv[1];
  options.data_folder = argv[2];
  options.args = {argv[0]};
  lk::shell::gtk::GtkHost host(*context, options);
  host.set_invoke_handler([&host](lk::shell::Invocation call) {
    call.reply.resolve("null");
    if (call.command != "painted") return;
    std::cout << "painted" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    host.exit(0);
  });
  return host.run({});
}
