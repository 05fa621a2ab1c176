// The headless host: no window; the page is whoever writes JSON lines to
// `in` and reads them from `out` (see protocol.h). Calls are handed to the
// invoke handler on the main thread (the one in run()); answers, events and
// the requests the program makes of its window, dialog, opener and
// application are written as lines, each whole, from any thread.
//
// run() ends with the code of exit(), with 0 after close_window() (the only
// window closed), or with 0 once the input has ended and every call read
// has been answered.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "shell/host.h"

namespace lk::shell::headless {

struct HeadlessOptions {
  // The folder the folder dialog answers; without it the dialog is cancelled.
  std::optional<std::string> pick_folder;
};

class HeadlessHost final : public Host {
 public:
  // The streams are shared with the input reader and with the answers of
  // calls, either of which may outlive a run that exit() ended early (a
  // reader blocked on its input cannot be stopped). For the process's own
  // streams pass pointers that delete nothing.
  HeadlessHost(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out,
               HeadlessOptions options = {});
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void set_invoke_handler(InvokeHandler handler) override;
  void set_second_instance_handler(SecondInstanceHandler handler) override;
  int run(std::function<Result<void>(Host&)> setup) override;
  Result<void> emit(std::string_view event, std::string_view payload_json) override;
  void post_to_main(std::function<void()> work) override;
  Result<void> show_window() override;
  Result<void> hide_window() override;
  Result<void> minimize_window() override;
  Result<void> close_window() override;
  bool is_window_visible() override;
  Result<void> set_maximizable(bool maximizable) override;
  std::optional<std::string> pick_folder(std::string_view title,
                                         const std::filesystem::path& start_folder) override;
  Result<void> open_url(std::string_view url) override;
  Result<void> open_path(const std::filesystem::path& folder) override;
  Result<void> create_tray(TrayIcon tray, TrayMenuHandler on_item) override;
  void exit(int code) override;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace lk::shell::headless
