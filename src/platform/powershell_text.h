// Texts for the helper programs' PowerShell scripts as base64 that the
// script decodes: the base64 alphabet holds no quote, so no quote or line of
// a text can end a literal early, and every character (an apostrophe
// included) reaches the box as it is.
#pragma once

#include <string>
#include <string_view>

namespace lk::platform {

// A PowerShell expression whose value is `text` (UTF-8).
std::string powershell_text_expression(std::string_view text);

// The script of a WPF error box with the caption `title`, one OK button and
// `message`.
std::string powershell_error_box_script(std::string_view title, std::string_view message);

}  // namespace lk::platform
