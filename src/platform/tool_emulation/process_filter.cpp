#include "platform/tool_emulation/process_filter.h"

#include <charconv>
#include <string>

#include "platform/tool_emulation/tool_text.h"
#include "text/ascii.h"

namespace lk::platform::emulation {

namespace {

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t index = 0;
  while (index < text.size()) {
    while (index < text.size() && text[index] == ' ')
      ++index;
    const std::size_t start = index;
    while (index < text.size() && text[index] != ' ')
      ++index;
    if (index > start) words.push_back(text.substr(start, index - start));
  }
  return words;
}

}  // namespace

std::optional<ProcessFilter> ProcessFilter::parse(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  if (words.size() < 3) return std::nullopt;
  ProcessFilter filter;
  static constexpr std::pair<std::string_view, Comparison> kComparisons[] = {
      {"eq", Comparison::Equal}, {"ne", Comparison::NotEqual},       {"gt", Comparison::Greater},
      {"lt", Comparison::Less},  {"ge", Comparison::GreaterOrEqual}, {"le", Comparison::LessOrEqual},
  };
  bool known_comparison = false;
  for (const auto& [word, comparison] : kComparisons) {
    if (equal_ignoring_ascii_case(words[1], word)) {
      filter.m_comparison = comparison;
      known_comparison = true;
    }
  }
  if (!known_comparison) return std::nullopt;
  // The value is the rest of the text: image names may hold blanks.
  const auto value_start = static_cast<std::size_t>(words[2].data() - text.data());
  filter.m_value = std::string(text.substr(value_start));
  while (!filter.m_value.empty() && filter.m_value.back() == ' ')
    filter.m_value.pop_back();
  if (equal_ignoring_ascii_case(words[0], "IMAGENAME")) {
    filter.m_field = Field::ImageName;
    return filter.m_comparison == Comparison::Equal || filter.m_comparison == Comparison::NotEqual
               ? std::optional(filter)
               : std::nullopt;
  }
  if (!equal_ignoring_ascii_case(words[0], "PID")) return std::nullopt;
  filter.m_field = Field::Pid;
  const std::string& value = filter.m_value;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), filter.m_pid);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return filter;
}

bool ProcessFilter::matches(const ProcessEntry& process) const {
  if (m_field == Field::ImageName) {
    const bool same = matches_wildcard(m_value, process.image_name);
    return m_comparison == Comparison::Equal ? same : !same;
  }
  switch (m_comparison) {
    case Comparison::Equal:
      return process.pid == m_pid;
    case Comparison::NotEqual:
      return process.pid != m_pid;
    case Comparison::Greater:
      return process.pid > m_pid;
    case Comparison::Less:
      return process.pid < m_pid;
    case Comparison::GreaterOrEqual:
      return process.pid >= m_pid;
    case Comparison::LessOrEqual:
      return process.pid <= m_pid;
  }
  return false;
}

bool matches_all(const std::vector<ProcessFilter>& filters, const ProcessEntry& process) {
  for (const ProcessFilter& filter : filters) {
    if (!filter.matches(process)) return false;
  }
  return true;
}

}  // namespace lk::platform::emulation
