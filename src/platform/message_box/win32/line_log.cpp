#include "platform/message_box/line_log.h"

#if LK_DEVELOPMENT_BUILD

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/os_error.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "text/path_text.h"

namespace lk::platform {

namespace {

// LockFileEx locks for the handle, so two opens of the log exclude each other
// in one process as in two. Reading and writing go through the locking
// handle: the lock keeps every other handle out of the file.
Result<void> lock_exclusively(HANDLE file) {
  OVERLAPPED whole_file{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file))
    return last_os_error();
  return ok();
}

Result<std::size_t> count_line_feeds(HANDLE file) {
  Result<std::string> content = win32::read_to_end(file);
  if (!content) return content.error();
  return static_cast<std::size_t>(std::count(content->begin(), content->end(), '\n'));
}

}  // namespace

Result<std::size_t> append_numbered_line(const std::filesystem::path& file, std::string_view line) {
  const std::string name = text::path_to_utf8(file);
  // Closing the handle lets the lock go.
  const win32::UniqueHandle log(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log.valid()) return Error("opening " + name, last_os_error());
  if (Result<void> locked = lock_exclusively(log.get()); !locked)
    return Error("locking " + name, locked.error());
  // Read to its end, the handle stands where the line goes.
  Result<std::size_t> earlier = count_line_feeds(log.get());
  if (!earlier) return Error("reading " + name, earlier.error());
  std::string record(line);
  record += '\n';
  if (Result<void> written = win32::write_all(log.get(), record); !written)
    return Error("writing " + name, written.error());
  return *earlier;
}

}  // namespace lk::platform

#endif
