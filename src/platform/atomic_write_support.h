// What write_file_atomically() shares on every system: the name of its
// temporary file and the test hook that makes one of its steps fail.
#pragma once

#include <filesystem>

#include "platform/files.h"

namespace lk::platform {

// ".<name>.tmp-<6 random letters or digits>" beside the target.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target);

// True when fail_atomic_write_for_testing() chose `step`; always false in a
// build for players.
bool atomic_write_step_fails(AtomicWriteStep step);

}  // namespace lk::platform
