// The uninstaller's message boxes (see platform/message_box). A box that
// cannot be shown is ignored: the run goes on as if it had been answered,
// and a confirmation that is not answered Yes counts as No.
#pragma once

#include <string_view>

namespace lk::uninstaller {

// Asks whether to remove the game from `folder`; true only for Yes.
bool confirm_uninstall(std::string_view folder);

// A box with one OK button and no icon; waits until it is closed.
void show_uninstall_message_box(std::string_view title, std::string_view text);

}  // namespace lk::uninstaller
