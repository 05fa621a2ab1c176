// The texts of the uninstaller's boxes and the PowerShell scripts that show
// them on Windows. A text reaches PowerShell as data, never as script: it
// stands in the script as base64 of its UTF-8 bytes and is decoded there,
// so no folder name can end a quoted string or a here-string.
#pragma once

#include <string>
#include <string_view>

namespace lk::uninstaller {

inline constexpr std::string_view kConfirmationTitle = "LKLauncher";
inline constexpr std::string_view kFailedTitle = "Uninstall failed";
inline constexpr std::string_view kCompleteTitle = "Uninstall complete";
inline constexpr std::string_view kCompleteText = "Emberwake has been removed.";

// "Remove Emberwake from:", a line feed, the folder, two line feeds, "Continue?".
std::string confirmation_text(std::string_view folder);

// A Yes/No box with the question icon, titled "LKLauncher"; PowerShell ends
// with exit code 0 for Yes and 1 otherwise.
std::string confirmation_script(std::string_view text);

// A box with one OK button and no icon.
std::string message_box_script(std::string_view title, std::string_view text);

}  // namespace lk::uninstaller
