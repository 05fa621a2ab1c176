// The words that name buttons, icons and answers in the scripted box log and
// answer list (and on the command line of the test program).
#pragma once

#include <optional>
#include <string_view>

#include "platform/message_box/message_box.h"

namespace lk::platform {

std::string_view message_box_word(MessageBoxButtons buttons);
std::string_view message_box_word(MessageBoxIcon icon);
std::string_view message_box_word(MessageBoxAnswer answer);

// The value a word names; nullopt for any other text (letter case counts).
std::optional<MessageBoxButtons> message_box_buttons_named(std::string_view word);
std::optional<MessageBoxIcon> message_box_icon_named(std::string_view word);
std::optional<MessageBoxAnswer> message_box_answer_named(std::string_view word);

}  // namespace lk::platform
