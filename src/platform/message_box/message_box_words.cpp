/*
 * Turns the enum values of message boxes into words and back through one constant table per enum.
 * Both directions search the same table, so they cannot drift apart; the public functions just
 * pick the table that fits the enum.
 */
#include "platform/message_box/message_box_words.h"

#include <array>
#include <utility>

namespace lk::platform {

namespace {

// Count has to match the rows given: a row left over would be zero-filled, and its empty word
// would make value_named find a value for an empty name.
template <typename Value, std::size_t Count>
using WordTable = std::array<std::pair<Value, std::string_view>, Count>;

constexpr WordTable<MessageBoxButtons, 2> kButtonWords{{
    {MessageBoxButtons::ok, "ok"},
    {MessageBoxButtons::yes_no, "yes_no"},
}};

constexpr WordTable<MessageBoxIcon, 3> kIconWords{{
    {MessageBoxIcon::none, "none"},
    {MessageBoxIcon::error, "error"},
    {MessageBoxIcon::question, "question"},
}};

constexpr WordTable<MessageBoxAnswer, 4> kAnswerWords{{
    {MessageBoxAnswer::ok, "ok"},
    {MessageBoxAnswer::yes, "yes"},
    {MessageBoxAnswer::no, "no"},
    {MessageBoxAnswer::not_shown, "not_shown"},
}};

template <typename Value, std::size_t Count>
std::string_view word_of(const WordTable<Value, Count>& table, Value value) {
  for (const auto& [entry, word] : table) {
    if (entry == value) return word;
  }
  // A value without a row has an empty word, so a new enumerator needs its row in the table.
  return {};
}

template <typename Value, std::size_t Count>
std::optional<Value> value_named(const WordTable<Value, Count>& table, std::string_view name) {
  for (const auto& [entry, word] : table) {
    if (word == name) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::string_view message_box_word(MessageBoxButtons buttons) {
  return word_of(kButtonWords, buttons);
}

std::string_view message_box_word(MessageBoxIcon icon) {
  return word_of(kIconWords, icon);
}

std::string_view message_box_word(MessageBoxAnswer answer) {
  return word_of(kAnswerWords, answer);
}

std::optional<MessageBoxButtons> message_box_buttons_named(std::string_view word) {
  return value_named(kButtonWords, word);
}

std::optional<MessageBoxIcon> message_box_icon_named(std::string_view word) {
  return value_named(kIconWords, word);
}

std::optional<MessageBoxAnswer> message_box_answer_named(std::string_view word) {
  return value_named(kAnswerWords, word);
}

}  // namespace lk::platform
