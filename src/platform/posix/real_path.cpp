#include "platform/real_path.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/os_error.h"

namespace lk::platform {

Result<std::optional<std::filesystem::path>> resolve_existing_path(const std::filesystem::path& absolute) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(absolute.c_str(), nullptr),
                                                             &std::free);
  if (resolved) return std::optional<std::filesystem::path>(resolved.get());
  if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::filesystem::path>();
  return last_os_error();
}

}  // namespace lk::platform
