/*
 * Shows a failed migration's message in a box, giving it both as plain text and inside a
 * PowerShell script; the answer is dropped because OK is the only button.
 */
#include "migration/error_box.h"

#include "migration/powershell_scripts.h"
#include "platform/message_box/message_box.h"

namespace lk::migration {

void show_migration_error_box(std::string_view message) {
  const platform::MessageBoxAnswer ignored = platform::show_message_box({
      .title = std::string(kMigrationBoxTitle),
      .text = std::string(message),
      .buttons = platform::MessageBoxButtons::ok,
      .icon = platform::MessageBoxIcon::error,
      .powershell_script = migration_error_box_script(message),
  });
  (void)ignored;
}

}  // namespace lk::migration
