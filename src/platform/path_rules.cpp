#include "platform/path_rules.h"

#include "text/ascii.h"

namespace lk::platform {

bool same_path_text(std::string_view a, std::string_view b) {
  return kPathsIgnoreLetterCase ? equal_ignoring_ascii_case(a, b) : a == b;
}

}  // namespace lk::platform
