// Boxes answered from a script, for tests that run whole programs without a
// display (development builds only): the folder's "boxes.jsonl" logs every
// box, its "answers.txt" holds one answer a line.
#pragma once

#if LK_DEVELOPMENT_BUILD

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/message_box/message_box.h"

namespace lk::platform {

// The box as one compact JSON object: {"title","text","buttons","icon"}.
std::string scripted_box_line(const MessageBoxRequest& request);

// The answer that line `box_number` (from 0) of `answers` gives a box with
// these buttons. Blanks and a carriage return around the word are ignored;
// a missing line, an unknown word or one the buttons cannot give is
// not_shown.
MessageBoxAnswer scripted_answer(std::string_view answers, std::size_t box_number, MessageBoxButtons buttons);

// Appends the box to the folder's log, numbered after every box logged
// before it by any process, and answers it from the folder's list. A log
// that cannot be written leaves the box not shown.
MessageBoxAnswer answer_from_script(const std::filesystem::path& folder, const MessageBoxRequest& request);

}  // namespace lk::platform

#endif
