// Symbolic links for the tests, made as the system's own tools make them.
//
// On Linux a plain symbolic link. Under wine, which cannot make a link
// itself, the host's ln makes a Unix link, which the Windows side sees as
// a reparse point (attributes 0x410 for a folder).
#pragma once

#include <filesystem>

namespace lk::test {

// Makes `link` a symbolic link to `target`, a path relative to the link's
// folder (as "../outside"). Throws when the link is not there after.
void make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace lk::test
