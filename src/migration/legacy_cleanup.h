// What the older launcher's self-extracting package leaves behind, cleared
// before the new launcher's installer starts. Neither step ever fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"
#include "platform/system_tools.h"

namespace lk::migration {

using SystemToolRunner = std::function<Result<platform::SystemToolOutput>(
    std::string_view name, const std::vector<std::string>& arguments, std::uint32_t creation_flags)>;

// Ends every "Unzipper" process ("taskkill /F /IM Unzipper.exe" on Windows)
// and waits until taskkill is done, whatever it answers; then pauses 500
// milliseconds so that the ended processes let go of their files.
void kill_old_unzipper(platform::Clock& clock, const SystemToolRunner& run_tool = platform::run_system_tool);

// Deletes the folders in `temp_folder` whose names begin with "_MEI" (case
// matters), with everything in them. A link of such a name that leads to a
// folder is removed as a link: nothing is ever deleted through a link.
// Entries and folders that cannot be read or removed are skipped.
void remove_stale_mei_dirs(const std::filesystem::path& temp_folder);

}  // namespace lk::migration
