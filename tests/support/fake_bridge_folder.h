// A launcher folder with the fake bridge program in it (under the bridge
// program's name) and a stand-in SDK library, for tests that pass it as the
// launcher's folder (AppConfig::launcher_dir, lk-headless --launcher-dir).
//
//   test::FakeBridgeFolder bridge;
//   bridge.set_scenario(R"({"login":{"stdout":"{\"success\":true}"}})");
//   ... run the sign-in ...
//   std::vector<test::BridgeStart> starts = bridge.starts();
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace lk::test {

// One start of the fake bridge, as it logged it.
struct BridgeStart {
  std::string input;                // the exact bytes it read
  std::optional<std::string> mode;  // its MODE variable
  std::uint32_t pid = 0;
  bool read = true;            // false when it exited without reading
  std::string action() const;  // the request's "action"
};

class FakeBridgeFolder {
 public:
  FakeBridgeFolder();

  const std::filesystem::path& path() const { return m_folder.path(); }
  std::filesystem::path program() const;
  std::filesystem::path library() const;

  // Replaces the scenario (see fake_bridge.cpp).
  void set_scenario(std::string_view json) const;
  std::vector<BridgeStart> starts() const;
  std::vector<std::string> actions() const;

 private:
  TempDir m_folder;
};

}  // namespace lk::test
