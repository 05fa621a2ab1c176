// Whether the running launcher must be updated towards another version.
//
// Semantic versions as text (2.0.0), with an order of the launcher's own:
// precedence as the standard gives it, and then the build metadata, which
// the standard ignores but which marks rebuilt packages here (2.0.14+7 is
// newer than 2.0.14). Build identifiers compare numerically when both are
// digits, with fewer leading zeros first among equal values (0, 00, 1, 01),
// digits before other identifiers, other identifiers by ASCII bytes, and a
// shorter list that is the start of a longer one first; no build metadata
// ranks below any.
#pragma once

#include <string_view>

namespace lk {

// True when a is exactly "0.0.0" (whatever b is), else true exactly when
// both parse and a ranks below b. A text that does not parse (a leading
// "v", blanks, missing parts) never asks for an update.
bool is_launcher_version_older(std::string_view a, std::string_view b);

}  // namespace lk
