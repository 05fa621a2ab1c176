#include "platform/folder_names.h"

namespace lk::platform {

namespace {

std::string_view without_trailing_slashes(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/')
    folder.remove_suffix(1);
  return folder;
}

}  // namespace

bool names_same_folder(std::string_view a, std::string_view b) {
  return without_trailing_slashes(a) == without_trailing_slashes(b);
}

}  // namespace lk::platform
