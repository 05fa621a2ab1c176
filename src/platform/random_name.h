// Random parts of file and folder names that nobody else picks: temporary
// files beside their target, working folders. Pure C++, the same on every
// system.
#pragma once

#include <string>

namespace lk::platform {

// Six random lower-case letters and digits.
std::string random_name_suffix();

}  // namespace lk::platform
