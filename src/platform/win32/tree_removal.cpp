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
#include "platform/tree_removal_rules.h"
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
  bool is_link() const { return is_link_entry(attributes, tag); }
};

// What the entry at `system` itself is, as its folder's listing tells (a
// link is not followed); nullopt with the system's error set when it cannot
// be looked at.
std::optional<Look> look_at(const fs::path& system) {
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW(system.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  return Look{found.dwFileAttributes, found.dwReserved0};
}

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
bool is_volume_mount_point(const fs::path& system, const Look& look) {
  if (!look.is_folder() || !look.is_link()) return false;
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
  const DWORD ended = ::GetLastError();
  ::FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) return os_error(static_cast<int>(ended));
  return entries;
}

class TreeWalk {
 public:
  TreeWalk(DWORD volume, TreeRemoval& report) : m_volume(volume), m_report(report) {}

  // Removes the entry at `place`, whatever it is; a missing one is nothing.
  void remove_named(const Place& place) {
    const std::optional<Look> look = look_at(place.system);
    if (!look) {
      note_failure(place);
      return;
    }
    remove(place, *look);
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
    if (is_volume_mount_point(place.system, look)) {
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

Result<Place> place_of(const fs::path& given) {
  Result<fs::path> root = removal_root(given);
  if (!root) return root.error();
  return Place{*root, long_form(*root)};
}

// An entry on the way to the ones removed, looked at and then held open.
struct Passage {
  enum class Kind { Missing, Link, Mount, Entry };
  Kind kind = Kind::Missing;
  UniqueHandle held;
  Opened opened;
};

// Looks at the entry at `place` without following a link and, unless it is
// a link or a mounted volume, holds it open. An error is the system's.
Result<Passage> pass(const Place& place) {
  Passage passage;
  const std::optional<Look> look = look_at(place.system);
  if (!look) {
    if (is_missing_error(::GetLastError())) return passage;
    return last_os_error();
  }
  if (is_volume_mount_point(place.system, *look)) {
    passage.kind = Passage::Kind::Mount;
  } else if (look->is_link()) {
    passage.kind = Passage::Kind::Link;
  } else {
    passage.held = open_entry(place.system);
    const std::optional<Opened> opened = describe(passage.held);
    if (!opened) {
      if (is_missing_error(::GetLastError())) return passage;
      return last_os_error();
    }
    // Swapped for a link since the look: the handle says so.
    passage.kind = opened->look.is_link() ? Passage::Kind::Link : Passage::Kind::Entry;
    passage.opened = *opened;
  }
  return passage;
}

}  // namespace

TreeRemoval remove_tree(const fs::path& given_root) {
  const Result<Place> root = place_of(given_root);
  if (!root) return failed_removal(given_root, root.error());
  Result<std::optional<std::pair<UniqueHandle, Opened>>> parent = open_parent(*root);
  if (!parent) return failed_removal(given_root, parent.error());
  TreeRemoval report;
  if (*parent) TreeWalk((*parent)->second.information.dwVolumeSerialNumber, report).remove_named(*root);
  return report;
}

struct RemovalFolder::Handles {
  UniqueHandle parent;
  UniqueHandle folder;
  Place place;
  DWORD volume = 0;

  // Windows keeps the name of a folder held open without delete sharing on
  // that folder; a system that does not (wine) may have given the name to
  // another entry meanwhile, and then nothing is removed by it.
  Result<void> check_in_place() const {
    const std::optional<Opened> held = describe(folder);
    const std::optional<Opened> named = describe(open_entry(place.system));
    if (held && named && same_file(held->information, named->information)) return ok();
    return Error("the folder is no longer at its path: " + text::path_to_utf8(place.shown));
  }
};

void RemovalFolder::HandlesDeleter::operator()(Handles* handles) const {
  delete handles;
}

Result<std::optional<RemovalFolder>> RemovalFolder::open(const fs::path& given_folder) {
  const Result<Place> root = place_of(given_folder);
  if (!root) return root.error();
  const Place& place = *root;
  Result<std::optional<std::pair<UniqueHandle, Opened>>> parent = open_parent(place);
  if (!parent) return parent.error();
  if (!*parent) return std::optional<RemovalFolder>();
  const std::string shown = text::path_to_utf8(place.shown);
  Result<Passage> passage = pass(place);
  if (!passage) return Error(shown, passage.error());
  switch (passage->kind) {
    case Passage::Kind::Missing:
      return std::optional<RemovalFolder>();
    case Passage::Kind::Link:
      return link_refusal(place.shown);
    case Passage::Kind::Mount:
      return Error("a mounted file system is left in place: " + shown);
    case Passage::Kind::Entry:
      break;
  }
  if (!passage->opened.look.is_folder()) return Error(shown, os_error(ERROR_DIRECTORY));
  const DWORD volume = passage->opened.information.dwVolumeSerialNumber;
  if (volume != (*parent)->second.information.dwVolumeSerialNumber)
    return Error("a mounted file system is left in place: " + shown);
  HeldHandles handles(new Handles{std::move((*parent)->first), std::move(passage->held), place, volume});
  return std::optional<RemovalFolder>(RemovalFolder(place.shown, std::move(handles)));
}

Result<std::vector<fs::path>> RemovalFolder::entry_names() const {
  if (Result<void> in_place = m_handles->check_in_place(); !in_place) return in_place.error();
  Result<std::vector<Listed>> entries = list_folder(m_handles->place.system);
  if (!entries) return entries.error();
  std::vector<fs::path> names;
  for (Listed& entry : *entries)
    names.push_back(std::move(entry.name));
  return names;
}

TreeRemoval RemovalFolder::remove(const fs::path& entry) const {
  const Result<EntrySteps> steps = entry_steps(entry);
  if (!steps) return failed_removal(m_path / entry, steps.error());
  if (Result<void> in_place = m_handles->check_in_place(); !in_place)
    return failed_removal(m_path / entry, in_place.error());
  TreeRemoval report;
  Place place = m_handles->place;
  std::vector<UniqueHandle> held;
  for (const fs::path& step : steps->way) {
    place = place.child(step);
    Result<Passage> passage = pass(place);
    if (!passage) {
      report.failures.push_back({place.shown, passage.error()});
      return report;
    }
    if (passage->kind == Passage::Kind::Link)
      report.failures.push_back({m_path / entry, link_refusal(place.shown)});
    const bool mounted = passage->kind == Passage::Kind::Mount ||
                         (passage->kind == Passage::Kind::Entry &&
                          passage->opened.information.dwVolumeSerialNumber != m_handles->volume);
    if (mounted) report.mount_points.push_back(place.shown);
    if (passage->kind != Passage::Kind::Entry || mounted || !passage->opened.look.is_folder()) return report;
    held.push_back(std::move(passage->held));
  }
  TreeWalk(m_handles->volume, report).remove_named(place.child(steps->last));
  return report;
}

Result<void> RemovalFolder::remove_itself() {
  if (Result<void> in_place = m_handles->check_in_place(); !in_place) return in_place.error();
  // Once the folder is let go, its name might be given to another entry:
  // RemoveDirectoryW removes only an empty folder, or a link as itself.
  m_handles->folder.reset();
  if (!::RemoveDirectoryW(m_handles->place.system.c_str()) && !is_missing_error(::GetLastError()))
    return last_os_error();
  return ok();
}

}  // namespace lk::platform
