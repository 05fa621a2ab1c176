// Runs the box test program as a child with a home of its own: HOME, the
// XDG folders and TMPDIR point into `home`, and the given variables are set
// or removed on top.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

namespace lk::testing {

struct BoxArguments {
  std::string buttons = "ok";
  std::string icon = "none";
  std::string title = "LKLauncher";
  std::string text = "Hello";
};

inline platform::ProcessOptions box_program(const BoxArguments& box, const std::filesystem::path& home,
                                            std::vector<platform::EnvironmentOverride> environment = {}) {
  std::vector<platform::EnvironmentOverride> variables = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_STATE_HOME", (home / "state").string()},
      {"TMPDIR", home.string()},
  };
  variables.insert(variables.end(), environment.begin(), environment.end());
  return {.program = LK_MESSAGE_BOX_PROGRAM,
          .arguments = {box.buttons, box.icon, box.title, box.text},
          .environment = std::move(variables)};
}

// A box that is never answered must fail the test, not hang it.
inline constexpr std::chrono::seconds kBoxProgramTimeout{30};

}  // namespace lk::testing
