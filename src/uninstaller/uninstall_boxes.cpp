/*
 * Turns the uninstaller's question and messages into requests to show_message_box, each carrying
 * both the plain title and text and a PowerShell script for the same box.
 */
#include "uninstaller/uninstall_boxes.h"

#include <string>

#include "platform/message_box/message_box.h"
#include "uninstaller/uninstall_box_scripts.h"

namespace lk::uninstaller {

bool confirm_uninstall(std::string_view folder) {
  // Built once and used twice, so the plain text and the script ask the same question.
  const std::string text = confirmation_text(folder);
  const platform::MessageBoxAnswer answer = platform::show_message_box({
      .title = std::string(kConfirmationTitle),
      .text = text,
      .buttons = platform::MessageBoxButtons::yes_no,
      .icon = platform::MessageBoxIcon::question,
      .powershell_script = confirmation_script(text),
  });
  return answer == platform::MessageBoxAnswer::yes;
}

void show_uninstall_message_box(std::string_view title, std::string_view text) {
  (void)platform::show_message_box({
      .title = std::string(title),
      .text = std::string(text),
      .buttons = platform::MessageBoxButtons::ok,
      .icon = platform::MessageBoxIcon::none,
      .powershell_script = message_box_script(title, text),
  });
}

}  // namespace lk::uninstaller
