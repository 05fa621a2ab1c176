// Which archive entry names the updaters accept. Both apply the enclosed-name
// rule (no NUL, not absolute, no drive or other prefix, no ".." climbing
// above the start, "." ignored) and then the one entry-name check of every
// extraction (archive/entry_name.h: both separators, drive letters, ":" and
// device names refused, so no ".." at all); each with its own texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::updater {

// The enclosed-name rule alone ("\" and "/" both separate).
bool is_enclosed_name(std::string_view name);

// selfrenew: "zip entry rejected: {name}" without an enclosed name, "zip
// path traversal detected: {name}" for any ".." component, else the
// entry-name check's own text; the safe components on success.
Result<std::vector<std::string>> stage_entry_components(std::string_view name);

// archthaw: "unsafe zip entry rejected: {name}" for every refusal (names
// as archive::printable_entry_name() shows them).
Result<std::vector<std::string>> in_place_entry_components(std::string_view name);

}  // namespace lk::updater
