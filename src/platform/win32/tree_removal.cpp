// The tree removal on Windows. Links are told by the file attributes and the
// reparse tag, never by the C++ library, which takes a junction or a symbolic
// link to a folder for a plain folder: only a name surrogate (a symbolic
// link, a junction, a volume mount point) is a link; a cloud placeholder or a
// deduplicated file is an ordinary entry. The root's parent and each folder
// on the way are held open without delete sharing while the entries below
// are removed, so that none of them can be renamed or swapped for a link
// meanwhile. Paths go to the system in the long "\\?\" form, so a tree
// deeper than MAX_PATH is removed too.
#include "platform/tree_removal.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os_error.h"
#include "platform/removal_names.h"
#include "platform/win32/unique_handle.h"
#include "text/path_text.h"

namespace lk::platform {

namespace fs = std::filesystem;
using win32::UniqueHandle;

namespace {

bool is_missing_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The path in its long form: made absolute once by the system's own rules,
// then given with "\\?\" (or "\\?\UNC\"), which the system takes past
// MAX_PATH and never rewrites again.
fs::path long_form(const fs::path& path) {
  const std::wstring& given = path.native();
  if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) return path;
  std::wstring full(::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// An entry as the walk names it: in the caller's form for the report, in
// the long form for the system.
struct Place {
  fs::path shown;
  fs::path system;

  Place child(const fs::path& name) const { return {shown / name, system / name}; }
};

// What an entry is: its attributes, and its reparse tag when it is a
// reparse point.
struct Look {
  DWORD attributes = 0;
  DWORD tag = 0;

  bool is_folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // A name surrogate points at another file. A reparse point whose tag the
  // system did not give is taken for one too: the safe side.
  bool is_link() const {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag == 0 || IsReparseTagNameSurrogate(tag));
  }
};

// Opens the entry itself, not what a link there points to, sharing
// everything but its deletion or renaming.
UniqueHandle open_entry(const fs::path& system, DWORD link_flag = FILE_FLAG_OPEN_REPARSE_POINT) {
  return UniqueHandle(::CreateFileW(system.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | link_flag, nullptr));
}

// The opened entry's identity and look.
struct Opened {
  BY_HANDLE_FILE_INFORMATION information{};
  Look look;
};

std::optional<Opened> describe(const UniqueHandle& entry) {
  Opened opened;
  if (!entry.valid() || !::GetFileInformationByHandle(entry.get(), &opened.information)) return std::nullopt;
  opened.look.attributes = opened.information.dwFileAttributes;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if ((opened.look.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      ::GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof(tag)))
    opened.look.tag = tag.ReparseTag;
  return opened;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other) {
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// A folder that a volume is mounted on: Windows names a volume for it. A
// junction to a folder, or a symbolic link, names none.
bool is_volume_mount_point(const fs::path& system) {
  std::wstring folder = system.native();
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  wchar_t volume[MAX_PATH] = {};
  return ::GetVolumeNameForVolumeMountPointW(folder.c_str(), volume, MAX_PATH) != FALSE;
}

// True when the link opens as itself, another file than the one it points
// to: only then do RemoveDirectoryW and DeleteFileW remove the link and
// nothing else. A system that opens the target even when asked for the link
// (wine does, for the host's links) would have the target removed instead.
bool opens_as_itself(const fs::path& system) {
  const std::optional<Opened> own = describe(open_entry(system));
  if (!own) return false;
  const std::optional<Opened> target = describe(open_entry(system, 0));
  return !target || !same_file(own->information, target->information);
}

struct Listed {
  fs::path name;
  Look look;
};

Result<std::vector<Listed>> list_folder(const fs::path& system) {
  std::vector<Listed> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW((system / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
    return last_os_error();
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..")
      entries.push_back({found.cFileName, Look{found.dwFileAttributes, found.dwReserved0}});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

class TreeWalk {
 public:
  TreeWalk(DWORD volume, TreeRemoval& report) : m_volume(volume), m_report(report) {}

  // Removes the entry at `place`, whatever it is; a missing one is nothing.
  void remove_named(const Place& place) {
    const std::optional<Opened> opened = describe(open_entry(place.system));
    if (!opened) {
      note_failure(place);
      return;
    }
    remove(place, opened->look);
  }

  void remove(const Place& place, const Look& look) {
    if (look.is_link()) {
      remove_link(place, look);
    } else if (look.is_folder()) {
      remove_folder(place);
    } else {
      remove_file(place, look);
    }
  }

 private:
  // A link goes as itself: RemoveDirectoryW and DeleteFileW never touch
  // what it points to. A mounted volume stays.
  void remove_link(const Place& place, const Look& look) {
    if (look.is_folder() && is_volume_mount_point(place.system)) {
      m_report.mount_points.push_back(place.shown);
      return;
    }
    if (!opens_as_itself(place.system)) {
      m_report.failures.push_back(
          {place.shown, Error("the link cannot be removed without what it points to")});
      return;
    }
    if (look.is_folder() ? ::RemoveDirectoryW(place.system.c_str()) : ::DeleteFileW(place.system.c_str()))
      return;
    note_failure(place);
  }

  void remove_file(const Place& place, const Look& look) {
    if ((look.attributes & FILE_ATTRIBUTE_READONLY) != 0)
      ::SetFileAttributesW(place.system.c_str(), look.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    if (!::DeleteFileW(place.system.c_str())) note_failure(place);
  }

  void remove_folder(const Place& place) {
    UniqueHandle held = open_entry(place.system);
    const std::optional<Opened> opened = describe(held);
    if (!opened) {
      note_failure(place);
      return;
    }
    if (opened->look.is_link() || !opened->look.is_folder()) {
      // Replaced since it was looked at: remove what is there now, as itself.
      held.reset();
      remove(place, opened->look);
      return;
    }
    if (opened->information.dwVolumeSerialNumber != m_volume) {
      m_report.mount_points.push_back(place.shown);
      return;
    }
    const std::size_t problems = problem_count();
    remove_entries(place);
    held.reset();
    if (problem_count() == problems && !::RemoveDirectoryW(place.system.c_str())) note_failure(place);
  }

  // The whole listing is read before anything in it is removed.
  void remove_entries(const Place& folder) {
    Result<std::vector<Listed>> entries = list_folder(folder.system);
    if (!entries) {
      m_report.failures.push_back({folder.shown, entries.error()});
      return;
    }
    for (const Listed& entry : *entries)
      remove(folder.child(entry.name), entry.look);
  }

  void note_failure(const Place& place) {
    const DWORD code = ::GetLastError();
    if (!is_missing_error(code)) m_report.failures.push_back({place.shown, os_error(static_cast<int>(code))});
  }

  std::size_t problem_count() const { return m_report.failures.size() + m_report.mount_points.size(); }

  // The volume of the tree: that of the folder the walk starts in.
  DWORD m_volume;
  TreeRemoval& m_report;
};

// The folder that holds `place` (links followed: they are the caller's way
// to it), held open; nullopt when it is missing.
Result<std::optional<std::pair<UniqueHandle, Opened>>> open_parent(const Place& place) {
  const fs::path parent = place.system.parent_path();
  UniqueHandle held(::CreateFileW(parent.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::optional<Opened> opened = describe(held);
  if (!opened) {
    if (is_missing_error(::GetLastError())) return std::optional<std::pair<UniqueHandle, Opened>>();
    return Error(text::path_to_utf8(place.shown.parent_path()), last_os_error());
  }
  return std::optional<std::pair<UniqueHandle, Opened>>(std::pair{std::move(held), *opened});
}

Place place_of(const fs::path& given) {
  const fs::path shown = without_trailing_separators(given);
  return {shown, long_form(shown)};
}

}  // namespace

TreeRemoval remove_tree(const fs::path& given_root) {
  TreeRemoval report;
  const Place root = place_of(given_root);
  if (Result<void> named = check_root_name(root.shown); !named) {
    report.failures.push_back({given_root, named.error()});
    return report;
  }
  Result<std::optional<std::pair<UniqueHandle, Opened>>> parent = open_parent(root);
  if (!parent) {
    report.failures.push_back({given_root, parent.error()});
  } else if (*parent) {
    TreeWalk((*parent)->second.information.dwVolumeSerialNumber, report).remove_named(root);
  }
  return report;
}

struct RemovalFolder::Handles {
  UniqueHandle parent;
  UniqueHandle folder;
  Place place;
  DWORD volume = 0;
};

RemovalFolder::RemovalFolder(fs::path path, std::unique_ptr<Handles> handles)
    : m_path(std::move(path)), m_handles(std::move(handles)) {}
RemovalFolder::RemovalFolder(RemovalFolder&& other) noexcept = default;
RemovalFolder& RemovalFolder::operator=(RemovalFolder&& other) noexcept = default;
RemovalFolder::~RemovalFolder() = default;

Result<std::optional<RemovalFolder>> RemovalFolder::open(const fs::path& given_folder) {
  const Place place = place_of(given_folder);
  if (Result<void> named = check_root_name(place.shown); !named) return named.error();
  Result<std::optional<std::pair<UniqueHandle, Opened>>> parent = open_parent(place);
  if (!parent) return parent.error();
  if (!*parent) return std::optional<RemovalFolder>();
  const std::string shown = text::path_to_utf8(place.shown);
  auto handles = std::make_unique<Handles>();
  handles->parent = std::move((*parent)->first);
  handles->place = place;
  handles->folder = open_entry(place.system);
  const std::optional<Opened> opened = describe(handles->folder);
  if (!opened) {
    if (is_missing_error(::GetLastError())) return std::optional<RemovalFolder>();
    return Error(shown, last_os_error());
  }
  if (opened->look.is_link()) {
    if (opened->look.is_folder() && is_volume_mount_point(place.system))
      return Error("a mounted file system is left in place: " + shown);
    return link_refusal(place.shown);
  }
  if (!opened->look.is_folder()) return Error(shown, os_error(ERROR_DIRECTORY));
  handles->volume = opened->information.dwVolumeSerialNumber;
  if (handles->volume != (*parent)->second.information.dwVolumeSerialNumber)
    return Error("a mounted file system is left in place: " + shown);
  return std::optional<RemovalFolder>(RemovalFolder(place.shown, std::move(handles)));
}

Result<std::vector<fs::path>> RemovalFolder::entry_names() const {
  Result<std::vector<Listed>> entries = list_folder(m_handles->place.system);
  if (!entries) return entries.error();
  std::vector<fs::path> names;
  for (Listed& entry : *entries)
    names.push_back(std::move(entry.name));
  return names;
}

TreeRemoval RemovalFolder::remove(const fs::path& entry) const {
  TreeRemoval report;
  Result<std::vector<fs::path>> steps = entry_steps(entry);
  if (!steps) {
    report.failures.push_back({m_path / entry, steps.error()});
    return report;
  }
  const fs::path last = steps->back();
  steps->pop_back();
  Place place = m_handles->place;
  std::vector<UniqueHandle> held;
  for (const fs::path& step : *steps) {
    place = place.child(step);
    held.push_back(open_entry(place.system));
    const std::optional<Opened> opened = describe(held.back());
    if (!opened) {
      if (!is_missing_error(::GetLastError())) report.failures.push_back({place.shown, last_os_error()});
      return report;
    }
    if (opened->look.is_link()) {
      report.failures.push_back({m_path / entry, link_refusal(place.shown)});
      return report;
    }
    if (!opened->look.is_folder()) return report;
    if (opened->information.dwVolumeSerialNumber != m_handles->volume) {
      report.mount_points.push_back(place.shown);
      return report;
    }
  }
  TreeWalk(m_handles->volume, report).remove_named(place.child(last));
  return report;
}

Result<void> RemovalFolder::remove_itself() {
  // Once the folder is let go, its name might be given to another entry:
  // RemoveDirectoryW removes only an empty folder, or a link as itself.
  m_handles->folder.reset();
  if (!::RemoveDirectoryW(m_handles->place.system.c_str()) && !is_missing_error(::GetLastError()))
    return last_os_error();
  return ok();
}

}  // namespace lk::platform
