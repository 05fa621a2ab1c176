// Opens an archive and reads every entry; the first error's chain, or ""
// when everything reads.
#pragma once

#include <string>

#include "archive/zip_reader.h"

namespace lk::test {

inline std::string first_error(Result<archive::ZipReader> zip) {
  if (!zip) return zip.error().chain();
  for (std::size_t i = 0; i < zip->entry_count(); ++i) {
    Result<std::vector<std::uint8_t>> content = zip->read_entry_bytes(i, 1 << 20);
    if (!content) return content.error().chain();
  }
  return "";
}

}  // namespace lk::test
