// The launcher's view of other processes, through tasklist only: by image
// name, by process id, and whether the installed game runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"

namespace lk {

// The tasklist arguments of the two probes.
std::vector<std::string> tasklist_image_arguments(std::string_view image_name);
std::vector<std::string> tasklist_pid_arguments(std::uint32_t pid);

// Pure readers of tasklist's CSV output.
bool tasklist_output_lists_image(std::string_view output, std::string_view image_name);
bool tasklist_output_lists_pid(std::string_view output, std::uint32_t pid);

// False when tasklist cannot be started, and for a name holding "*" or "?".
// The image name is the first CSV field, compared whole, ASCII case ignored.
bool is_image_running(std::string_view image_name);
bool is_pid_running(std::uint32_t pid);

// The image name of the recorded installation ("Emberwake.exe" without one)
// is running.
bool is_game_running(const AppConfig& config);

}  // namespace lk
