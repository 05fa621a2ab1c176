// Symbolic links for the tests, made wherever the system can make one.
//
// On Linux a plain symbolic link. Windows asks a privilege for one and
// wine's file system makes none, so under wine the host's ln makes a Unix
// link. The Windows side sees a host link to a folder as a reparse point
// (attributes 0x410), but a link to a file as that file and a link to
// nothing not at all: a test that needs the system to see such a link as a
// link skips there. The target may be absolute or relative to the link's
// folder; under wine it is written relative to the link, so that it names
// the same place from the host.
//
//   lk::test::make_symbolic_link("../outside", install / "Data");  // throws where none can be made
//   LK_LINK_OR_SKIP(outside / "notes.txt", install / "notes.txt");  // skips unless seen as a link
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lk::test {

// Makes `link` a symbolic link to `target`; false, with the reason in
// `failure`, where the system makes none.
[[nodiscard]] bool make_link(const std::filesystem::path& target, const std::filesystem::path& link,
                             std::string& failure);

// make_link(), and true only when the system shows a link there.
[[nodiscard]] bool make_link_seen_as_link(const std::filesystem::path& target,
                                          const std::filesystem::path& link, std::string& failure);

// make_link(), throwing where no link could be made.
void make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace lk::test

#define LK_LINK_OR_SKIP(target, link)                                     \
  do {                                                                    \
    std::string link_failure_;                                            \
    if (!::lk::test::make_link_seen_as_link(target, link, link_failure_)) \
      GTEST_SKIP() << "no symbolic links here: " << link_failure_;        \
  } while (false)
