// Symbolic links in tests, where the system makes them: wine's file system
// makes none (and a Windows account needs a privilege), so a test of how
// links are treated is skipped there.
//
//   LK_LINK_OR_SKIP(fs::create_directory_symlink, outside, install / "Data");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#define LK_LINK_OR_SKIP(make_link, target, link)                                          \
  do {                                                                                    \
    std::error_code link_error_;                                                          \
    make_link(target, link, link_error_);                                                 \
    if (link_error_) GTEST_SKIP() << "no symbolic links here: " << link_error_.message(); \
  } while (false)
