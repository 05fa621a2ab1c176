// The box in which the migration program reports a failed run.
#pragma once

#include <string_view>

namespace lk::migration {

inline constexpr std::string_view kMigrationBoxTitle = "LKLauncher Migration";

// Shows the message (each apostrophe doubled, as the Windows box shows it)
// in an OK box with the error icon and waits until it is closed; a box that
// cannot be shown is passed over.
void show_migration_error_box(std::string_view message);

}  // namespace lk::migration
