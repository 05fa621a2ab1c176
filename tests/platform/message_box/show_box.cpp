// Shows one message box and prints its answer ("ok", "yes", "no" or
// "not_shown") on a line of its own:
//   message_box_show BUTTONS ICON TITLE TEXT [GATE]
// with BUTTONS "ok" or "yes_no" and ICON "none", "error" or "question".
// With GATE (a folder), the program first appends one byte to GATE/arrived
// and then waits for a shared lock on GATE/gate: a test holding that file
// locked lets every program it started show its box at the same moment.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/message_box/message_box.h"
#include "platform/message_box/message_box_words.h"

namespace {

bool pass_gate(const std::string& folder) {
  const int arrived = ::open((folder + "/arrived").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int gate = ::open((folder + "/gate").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const bool passed =
      arrived >= 0 && gate >= 0 && ::write(arrived, "+", 1) == 1 && ::flock(gate, LOCK_SH) == 0;
  if (arrived >= 0) ::close(arrived);
  if (gate >= 0) ::close(gate);
  return passed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lk::platform;
  if (argc != 5 && argc != 6) {
    std::fputs("usage: message_box_show BUTTONS ICON TITLE TEXT [GATE]\n", stderr);
    return 2;
  }
  const std::optional<MessageBoxButtons> buttons = message_box_buttons_named(argv[1]);
  const std::optional<MessageBoxIcon> icon = message_box_icon_named(argv[2]);
  if (!buttons || !icon) {
    std::fputs("unknown buttons or icon\n", stderr);
    return 2;
  }
  if (argc == 6 && !pass_gate(argv[5])) {
    std::perror("gate");
    return 2;
  }
  const MessageBoxAnswer answer =
      show_message_box({.title = argv[3], .text = argv[4], .buttons = *buttons, .icon = *icon});
  std::printf("%s\n", std::string(message_box_word(answer)).c_str());
  return 0;
}
