/*
 * Quotes arguments into one Windows command line and splits such a line again. Both directions
 * rest on the same rule: backslashes are plain characters unless a double quote follows their run,
 * so each side counts a run first and decides at the character after it.
 */
#include "platform/windows_command_line.h"

namespace lk::platform {

namespace {

// An empty argument needs quotes too, or it would vanish between two blanks.
bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
  if (!needs_quotes(argument)) return std::string(argument);
  std::string quoted = "\"";
  // Counts a run that is not written yet. For a\"b the run is 1 when the quote comes, so 1 * 2 + 1
  // = 3 backslashes are written before it.
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    const std::size_t doubled = c == '"' ? backslashes * 2 + 1 : backslashes;
    quoted.append(doubled, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string join_windows_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += quote_windows_argument(argument);
  }
  return line;
}

std::vector<std::string> split_windows_arguments(std::string_view command_line) {
  std::vector<std::string> arguments;
  std::size_t index = 0;
  const std::size_t size = command_line.size();
  for (;;) {
    while (index < size && is_blank(command_line[index]))
      ++index;
    if (index >= size) break;
    std::string argument;
    bool in_quotes = false;
    // Quotes only switch the state, so touching pieces form one argument: a"b c"d gives ab cd, and
    // "" alone gives an empty argument.
    while (index < size && (in_quotes || !is_blank(command_line[index]))) {
      std::size_t backslashes = 0;
      while (index < size && command_line[index] == '\\') {
        ++backslashes;
        ++index;
      }
      if (index < size && command_line[index] == '"') {
        // Half of the run is kept, and an odd one makes the quote literal: three backslashes and a
        // quote give one backslash and a quote.
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else if (in_quotes && index + 1 < size && command_line[index + 1] == '"') {
          // Two quotes inside quotes stand for one quote (C runtime since 2008).
          argument += '"';
          // Together with the step below this passes both quotes while the quoted part stays open:
          // "a""b" gives a"b.
          ++index;
        } else {
          in_quotes = !in_quotes;
        }
        ++index;
        continue;
      }
      argument.append(backslashes, '\\');
      if (index < size && (in_quotes || !is_blank(command_line[index]))) argument += command_line[index++];
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace lk::platform
