// What the patch file tests share: small files, and links to a file that
// must stay as it was.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/links.h"

namespace lk::test {

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline constexpr const char* kLinkTargetText = "keep";

// A file holding kLinkTargetText at `target` and a link to it at `link`;
// false where the system makes no link it shows as one.
inline bool make_link_to_kept_file(const std::filesystem::path& target, const std::filesystem::path& link) {
  write_text(target, kLinkTargetText);
  std::string failure;
  return make_link_seen_as_link(target, link, failure);
}

}  // namespace lk::test
