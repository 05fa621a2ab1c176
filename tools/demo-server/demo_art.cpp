/*
 * Loads a folder's PNG files into memory, keyed by file name, and hands out pointers into that
 * map, which stay good only as long as the DemoArt they came from.
 */
#include "demo_art.h"

#include <system_error>

#include "platform/files.h"

namespace lk::demo {

Result<DemoArt> DemoArt::load(const std::filesystem::path& folder) {
  DemoArt art;
  std::error_code failure;
  for (const auto& item : std::filesystem::directory_iterator(folder, failure)) {
    if (item.path().extension() != ".png") continue;
    Result<std::string> bytes = platform::read_file(item.path());
    if (!bytes) return Error("failed to read " + item.path().string(), bytes.error());
    art.m_pictures.emplace(item.path().filename().string(), std::move(*bytes));
  }
  // A folder that cannot be opened gives an empty iteration, so the loop is skipped and the
  // failure shows only here.
  if (failure) return Error("failed to read the art folder " + folder.string() + ": " + failure.message());
  return art;
}

const std::string* DemoArt::png(std::string_view name) const {
  const auto found = m_pictures.find(name);
  return found != m_pictures.end() ? &found->second : nullptr;
}

}  // namespace lk::demo
