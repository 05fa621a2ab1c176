// The registry half of app_mode.h.
#include <string>
#include <vector>

#include "migration/app_mode.h"
#include "platform/system_tools.h"
#include "text/unicode_text.h"
#include "text/utf8.h"

namespace lk::migration {
namespace {

constexpr std::string_view kLegacyLauncherKey = "HKLM\\SOFTWARE\\Vantor\\Launcher";

// Splits at runs of Unicode white space.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t word_start = std::string_view::npos;
  std::size_t index = 0;
  while (index < line.size()) {
    const std::size_t sequence = utf8_sequence_length(line, index);
    // A byte that begins no valid sequence counts as a one-byte piece of a word; a length of 0
    // would leave the index in place and the loop would not end.
    const std::size_t length = sequence == 0 ? 1 : sequence;
    const bool blank = sequence != 0 && text::is_unicode_white_space(decode_utf8(line, index, length));
    if (blank && word_start != std::string_view::npos) {
      words.push_back(line.substr(word_start, index - word_start));
      word_start = std::string_view::npos;
    } else if (!blank && word_start == std::string_view::npos) {
      word_start = index;
    }
    index += length;
  }
  // No blank follows a word at the end of the line, so the loop has not stored it.
  if (word_start != std::string_view::npos) words.push_back(line.substr(word_start));
  return words;
}

std::optional<AppMode> mode_from_word(std::string_view word) {
  for (AppMode mode : {AppMode::live, AppMode::review, AppMode::dev}) {
    if (word == app_mode_word(mode)) return mode;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AppMode> mode_from_reg_query_output(std::string_view output) {
  const std::string text = text::to_valid_utf8(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without a line feed, end is npos and end + 1 would wrap to 0, removing nothing and looping
    // forever; the whole rest is taken instead.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim_unicode(line);
    if (!line.starts_with("Mode")) continue;
    const std::vector<std::string_view> words = words_of(line);
    std::string data;
    // Words 0 and 1 are the value's name and type: "Mode REG_SZ Review" leaves "Review", which is
    // looked up as "review".
    for (std::size_t index = 2; index < words.size(); ++index) {
      if (!data.empty()) data += ' ';
      data += words[index];
    }
    // The first line that begins with "Mode" decides, even when its data names no mode.
    return mode_from_word(text::ascii_lower(text::trim_unicode(data)));
  }
  return std::nullopt;
}

AppMode probe_registry_mode() {
  const std::string base(kLegacyLauncherKey);
  // The order is the precedence: the first key that yields a known mode wins, and later ones are
  // not queried.
  for (const std::string& key : {base, base + "\\review", base + "\\dev"}) {
    const Result<platform::SystemToolOutput> output =
        platform::run_system_tool("reg", {"query", key, "/v", "Mode"});
    // A tool that cannot be run ends the search, while a non-zero exit code or an unknown word
    // only moves on to the next key.
    if (!output) return AppMode::live;
    if (output->exit_code != 0) continue;
    if (const std::optional<AppMode> mode = mode_from_reg_query_output(output->standard_output)) return *mode;
  }
  return AppMode::live;
}

}  // namespace lk::migration
