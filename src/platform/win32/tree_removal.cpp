// The tree removal on Windows. Links are told by the file attributes
// (FILE_ATTRIBUTE_REPARSE_POINT), never by the C++ library, which takes a
// junction or a symbolic link to a folder for a plain folder. Each folder is
// held open without delete sharing while its entries are removed, so that it
// cannot be swapped for a link meanwhile.
#include "platform/tree_removal.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"

namespace lk::platform {

namespace {

namespace fs = std::filesystem;
using win32::UniqueHandle;

bool is_missing_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool is_folder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_reparse_point(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A folder that a volume is mounted on: Windows names a volume for it. A
// junction to a folder, or a symbolic link, names none.
bool is_volume_mount_point(const fs::path& path) {
  std::wstring folder = path.native();
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  wchar_t volume[MAX_PATH] = {};
  return ::GetVolumeNameForVolumeMountPointW(folder.c_str(), volume, MAX_PATH) != FALSE;
}

// Opens the entry itself, not what a link there points to, sharing
// everything but its deletion or renaming.
UniqueHandle open_entry(const fs::path& path, DWORD link_flag = FILE_FLAG_OPEN_REPARSE_POINT) {
  return UniqueHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | link_flag, nullptr));
}

std::optional<BY_HANDLE_FILE_INFORMATION> identity(const UniqueHandle& entry) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!entry.valid() || !::GetFileInformationByHandle(entry.get(), &information)) return std::nullopt;
  return information;
}

// True when the link opens as itself, another file than the one it points
// to: only then do RemoveDirectoryW and DeleteFileW remove the link and
// nothing else. A system that opens the target even when asked for the link
// (wine does, for the host's links) would have the target removed instead.
bool opens_as_itself(const fs::path& link) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> own = identity(open_entry(link));
  if (!own) return false;
  const std::optional<BY_HANDLE_FILE_INFORMATION> target = identity(open_entry(link, 0));
  if (!target) return true;
  return own->dwVolumeSerialNumber != target->dwVolumeSerialNumber ||
         own->nFileIndexHigh != target->nFileIndexHigh || own->nFileIndexLow != target->nFileIndexLow;
}

class TreeWalk {
 public:
  explicit TreeWalk(TreeRemoval& report) : m_report(report) {}

  void remove(const fs::path& path, DWORD attributes) {
    if (is_reparse_point(attributes)) {
      remove_link(path, attributes);
    } else if (is_folder(attributes)) {
      remove_folder(path);
    } else {
      remove_file(path, attributes);
    }
  }

 private:
  // A link goes as itself: RemoveDirectoryW and DeleteFileW never touch
  // what it points to. A mounted volume stays.
  void remove_link(const fs::path& path, DWORD attributes) {
    if (is_folder(attributes) && is_volume_mount_point(path)) {
      m_report.mount_points.push_back(path);
      return;
    }
    if (!opens_as_itself(path)) {
      m_report.failures.push_back({path, Error("the link cannot be removed without what it points to")});
      return;
    }
    if (is_folder(attributes) ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())) return;
    note_failure(path);
  }

  void remove_file(const fs::path& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
      ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    if (!::DeleteFileW(path.c_str())) note_failure(path);
  }

  void remove_folder(const fs::path& path) {
    UniqueHandle held = open_entry(path);
    const std::optional<BY_HANDLE_FILE_INFORMATION> opened = identity(held);
    if (!opened) {
      note_failure(path);
      return;
    }
    if (is_reparse_point(opened->dwFileAttributes) || !is_folder(opened->dwFileAttributes)) {
      // Replaced since it was listed: remove what is there now, as itself.
      held.reset();
      remove(path, opened->dwFileAttributes);
      return;
    }
    if (!m_volume) m_volume = opened->dwVolumeSerialNumber;
    if (opened->dwVolumeSerialNumber != *m_volume) {
      m_report.mount_points.push_back(path);
      return;
    }
    const std::size_t problems = problem_count();
    remove_entries(path);
    held.reset();
    if (problem_count() == problems && !::RemoveDirectoryW(path.c_str())) note_failure(path);
  }

  // The whole listing is read before anything in it is removed.
  void remove_entries(const fs::path& folder) {
    std::vector<std::pair<fs::path, DWORD>> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) note_failure(folder);
      return;
    }
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..")
        entries.emplace_back(folder / found.cFileName, found.dwFileAttributes);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const auto& [path, attributes] : entries)
      remove(path, attributes);
  }

  void note_failure(const fs::path& path) {
    const DWORD code = ::GetLastError();
    if (!is_missing_error(code)) m_report.failures.push_back({path, os_error(static_cast<int>(code))});
  }

  std::size_t problem_count() const { return m_report.failures.size() + m_report.mount_points.size(); }

  TreeRemoval& m_report;
  // The volume of the tree, that of its root folder.
  std::optional<DWORD> m_volume;
};

}  // namespace

TreeRemoval remove_tree(const fs::path& root) {
  TreeRemoval report;
  const DWORD attributes = ::GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (!is_missing_error(code)) report.failures.push_back({root, os_error(static_cast<int>(code))});
    return report;
  }
  TreeWalk(report).remove(root, attributes);
  return report;
}

}  // namespace lk::platform
