// Whether two folder texts name the same folder, as the system compares
// paths.
#pragma once

#include <string_view>

namespace lk::platform {

// On Windows without regard to letter case (the file system's own ordinal
// comparison), "\" and "/" alike and trailing separators ignored
// ("C:\Games\Ember  Wake" and "c:/games/EMBER  WAKE/"); on Linux byte for
// byte apart from trailing "/" ("\" is a character of the name there).
bool names_same_folder(std::string_view a, std::string_view b);

}  // namespace lk::platform
