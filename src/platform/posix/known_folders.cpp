#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/os_error.h"

namespace lk::platform {

namespace {

namespace fs = std::filesystem;

// An absolute path from the variable; relative and empty values are ignored
// as the XDG base-directory rules say.
std::optional<fs::path> absolute_path_from(std::string_view variable) {
  const EnvironmentValue value = read_environment(variable);
  if (value.status == EnvironmentStatus::NotSet || value.bytes.empty()) return std::nullopt;
  fs::path path(value.bytes);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

Result<fs::path> home_folder() {
  if (auto home = absolute_path_from("HOME")) return *home;
  // The strings of the password entry live in this buffer, so it must stay alive until pw_dir has
  // been copied into the path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int code = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  // getpwuid_r returns its error code instead of setting errno. A user without an entry is no
  // error: the code is 0 and found stays null.
  if (code != 0) return os_error(code);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return Error("the user has no home folder");
  }
  return fs::path(found->pw_dir);
}

}  // namespace

Result<fs::path> known_folder(KnownFolder folder) {
  // Asked before the home folder is looked up, so a usable XDG_DATA_HOME is enough even for a user
  // without a home.
  if (folder == KnownFolder::RoamingAppData) {
    if (auto data_home = absolute_path_from("XDG_DATA_HOME")) return *data_home;
  }
  Result<fs::path> home = home_folder();
  if (!home) return home.error();
  switch (folder) {
    case KnownFolder::Profile:
      return *home;
    case KnownFolder::RoamingAppData:
      return *home / ".local" / "share";
    case KnownFolder::LocalAppData:
      return *home / "AppData" / "Local";
    case KnownFolder::LocalLow:
      return *home / "AppData" / "LocalLow";
  }
  return Error("unknown known folder");
}

fs::path temp_folder() {
  if (auto temp = absolute_path_from("TMPDIR")) return *temp;
  return fs::path("/tmp");
}

Result<fs::path> current_program_path() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return last_os_error();
  // readlink cuts a long path silently and adds no terminator. A completely filled buffer may
  // therefore be a cut path, so 4095 bytes is the longest accepted.
  if (static_cast<std::size_t>(length) >= buffer.size()) return os_error(ENAMETOOLONG);
  buffer.resize(static_cast<std::size_t>(length));
  return fs::path(buffer);
}

Result<std::string> default_system_drive() {
  Result<fs::path> home = home_folder();
  if (!home) return home.error();
  std::string text = home->string();
  // Callers get a text ending in a slash: "/home/user" becomes "/home/user/", while "/" stays as
  // it is.
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace lk::platform
