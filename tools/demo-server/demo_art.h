// The demo's artwork: the PNG files of the art folder, read once at start.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::demo {

class DemoArt {
 public:
  // Every "*.png" of `folder`; fails when the folder cannot be read.
  static Result<DemoArt> load(const std::filesystem::path& folder);

  // The file's bytes, or nullptr when there is no such picture.
  const std::string* png(std::string_view name) const;

 private:
  std::map<std::string, std::string, std::less<>> m_pictures;
};

}  // namespace lk::demo
