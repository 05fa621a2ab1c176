/*
 * Creates a new folder under a given parent, named by the prefix and six characters that mkdtemp
 * picks.
 */
#include "platform/private_folder.h"

#include <stdlib.h>

#include <string>

#include "platform/os_error.h"

namespace lk::platform {

Result<std::filesystem::path> create_private_folder(const std::filesystem::path& parent,
                                                    std::string_view prefix) {
  // mkdtemp makes the folder exclusively, with mode 0700.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen name into pattern, which is then returned.
  if (::mkdtemp(pattern.data()) == nullptr) return last_os_error();
  return std::filesystem::path(pattern);
}

}  // namespace lk::platform
