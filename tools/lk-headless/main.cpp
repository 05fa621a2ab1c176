// lk-headless: the launcher's AppState, dispatcher and command bodies on the
// headless host. One JSON call per line on standard input; answers, events
// and window requests as JSON lines on standard output. The environment is
// read as the launcher reads it.
//
//   lk-headless [--cdn-host URL] [--web-host URL] [--portal-host URL]
//               [--pick-folder PATH] [--launcher-dir DIR] [-- START-ARGUMENTS...]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "config/process_arguments.h"
#include "shell/headless/headless_host.h"
#include "text/path_text.h"

namespace {

struct ToolOptions {
  lk::ConfigSources sources = lk::system_config_sources();
  std::optional<std::string> pick_folder;
  std::vector<std::string> start_args;
};

[[noreturn]] void usage(std::string_view problem) {
  std::fprintf(
      stderr,
      "lk-headless: %.*s\n"
      "usage: lk-headless [--cdn-host URL] [--web-host URL] [--portal-host URL] [--pick-folder PATH]\n"
      "                   [--launcher-dir DIR] [-- START-ARGUMENTS...]\n",
      static_cast<int>(problem.size()), problem.data());
  std::exit(2);
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return text;
}

ToolOptions parse_options(int argc, char** argv) {
  ToolOptions options;
  options.start_args.emplace_back(argv[0]);
  int index = 1;
  const auto value_of = [&](std::string_view option) -> std::string {
    if (index + 1 >= argc) usage(std::string(option) + " needs a value");
    return argv[++index];
  };
  for (; index < argc; ++index) {
    const std::string_view option = argv[index];
    if (option == "--") {
      options.start_args.insert(options.start_args.end(), argv + index + 1, argv + argc);
      break;
    }
    if (option == "--cdn-host") {
      options.sources.servers.cdn_origin = without_trailing_slashes(value_of(option));
    } else if (option == "--web-host") {
      options.sources.servers.product_site_origin = without_trailing_slashes(value_of(option));
    } else if (option == "--portal-host") {
      options.sources.servers.portal_site_origin = without_trailing_slashes(value_of(option));
    } else if (option == "--pick-folder") {
      options.pick_folder = value_of(option);
    } else if (option == "--launcher-dir") {
      options.sources.launcher_dir = lk::text::utf8_to_path(value_of(option));
    } else {
      usage("unknown option " + std::string(option));
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  ToolOptions options = parse_options(argc, argv);
  lk::record_process_arguments(options.start_args);
  const auto keep = [](auto*) {};  // the process's own streams are never deleted
  lk::shell::headless::HeadlessHost host(std::shared_ptr<std::istream>(&std::cin, keep),
                                         std::shared_ptr<std::ostream>(&std::cout, keep),
                                         {options.pick_folder});
  const int code = lk::run_app(host, {std::move(options.start_args), std::move(options.sources)});
  std::cout.flush();
  // Not fflush(nullptr): that waits for the lock of stdin, which the input
  // reader holds while it waits for a line that may never come (the host
  // ends on host.exit() with its input still open).
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
