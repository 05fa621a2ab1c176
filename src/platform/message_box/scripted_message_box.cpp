/*
 * Answers a box without a screen: the request is written to the log as JSON, the number of earlier
 * lines picks a line of the answer list, and the word there is turned into an answer. The log
 * comes first, so the box is recorded even when its answer turns out unusable. A break anywhere in
 * this chain ends as not_shown.
 */
#include "platform/message_box/scripted_message_box.h"

#if LK_DEVELOPMENT_BUILD

#include "json/writer.h"
#include "platform/files.h"
#include "platform/message_box/line_log.h"
#include "platform/message_box/message_box_words.h"

namespace lk::platform {

namespace {

// In a text of "ok", a line feed and "yes", index 1 drops three characters and leaves "yes"; index
// 2 finds no further line feed and gives an empty view.
std::string_view line_at(std::string_view text, std::size_t index) {
  for (std::size_t skipped = 0; skipped < index; ++skipped) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  return text.substr(0, text.find('\n'));
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For a blank, "yes" and a carriage return, the first kept position is 1 and the last is 3, so
  // three characters remain.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool buttons_can_give(MessageBoxButtons buttons, MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::ok:
      return buttons == MessageBoxButtons::ok;
    case MessageBoxAnswer::yes:
    case MessageBoxAnswer::no:
      return buttons == MessageBoxButtons::yes_no;
    case MessageBoxAnswer::not_shown:
      return true;
  }
  return false;
}

}  // namespace

std::string scripted_box_line(const MessageBoxRequest& request) {
  // JSON escapes line feeds inside strings, so a text of several lines still takes one line in the
  // log, as the numbering requires.
  json::Writer out;
  out.begin_object();
  out.key("title");
  out.string(request.title);
  out.key("text");
  out.string(request.text);
  out.key("buttons");
  out.string(message_box_word(request.buttons));
  out.key("icon");
  out.string(message_box_word(request.icon));
  out.end_object();
  return out.take();
}

MessageBoxAnswer scripted_answer(std::string_view answers, std::size_t box_number,
                                 MessageBoxButtons buttons) {
  const std::optional<MessageBoxAnswer> answer =
      message_box_answer_named(trimmed(line_at(answers, box_number)));
  if (!answer || !buttons_can_give(buttons, *answer)) return MessageBoxAnswer::not_shown;
  return *answer;
}

MessageBoxAnswer answer_from_script(const std::filesystem::path& folder, const MessageBoxRequest& request) {
  const Result<std::size_t> box_number =
      append_numbered_line(folder / "boxes.jsonl", scripted_box_line(request));
  if (!box_number) return MessageBoxAnswer::not_shown;
  const std::string answers = read_file(folder / "answers.txt").value_or("");
  return scripted_answer(answers, *box_number, request.buttons);
}

}  // namespace lk::platform

#endif
