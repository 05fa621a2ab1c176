// What the temporary file is the same on every system; posix/ and win32/
// create, write, move and remove it.
#include "patch/files/update_temp_file.h"

#include <utility>

#include "platform/random_name.h"

namespace lk {

UpdateTempFile::UpdateTempFile(std::filesystem::path path, std::intptr_t handle)
    : m_path(std::move(path)), m_handle(handle) {}

UpdateTempFile::UpdateTempFile(UpdateTempFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(other.m_handle) {
  other.m_handle = -1;
  other.m_path.clear();
}

std::string UpdateTempFile::random_file_name() {
  return ".lkpatch-" + platform::random_name_suffix();
}

}  // namespace lk
