// The "/FI" filters of tasklist: "IMAGENAME eq name"
// (with '*' wildcards) and "PID eq n", with the comparisons eq and ne (and
// gt, lt, ge, le for the process id).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/tool_emulation/process_entry.h"

namespace lk::platform::emulation {

class ProcessFilter {
 public:
  // nullopt for a filter that the real tools do not recognise.
  static std::optional<ProcessFilter> parse(std::string_view text);

  bool matches(const ProcessEntry& process) const;

 private:
  enum class Field { ImageName, Pid };
  enum class Comparison { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };

  Field m_field = Field::Pid;
  Comparison m_comparison = Comparison::Equal;
  std::string m_value;
  std::uint32_t m_pid = 0;
};

bool matches_all(const std::vector<ProcessFilter>& filters, const ProcessEntry& process);

}  // namespace lk::platform::emulation
