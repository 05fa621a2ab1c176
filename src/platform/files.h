// Whole-file reads and crash-safe whole-file writes, and the questions about
// paths that the stores and the installer ask.
//
// Failures carry the system's text, "<message> (os error N)", with no prefix;
// callers add what they were doing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

// The whole content of a file.
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces `target` whole with `bytes`: writes a temporary file in the same
// folder, flushes it to the disk, and renames it over the target, so that a
// reader or a crash sees either the old content or the new one, never a
// mixture. An existing target keeps its permission bits. The temporary file
// is removed on every failure.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Flushes a file's content to the disk; for a folder, its entries (on
// Windows the file system keeps those safe by itself).
Result<void> flush_file_to_disk(const std::filesystem::path& path);

// True when the path's attributes can be read (links followed): a file, a
// folder or anything else exists there.
bool path_exists(const std::filesystem::path& path);

enum class EntryKind { Missing, RegularFile, Directory, Symlink, Other };

// What the path itself is, without following a final link. A path that does
// not exist (or whose parent is not a folder) is Missing; other failures
// (for example a denied search permission) are errors.
Result<EntryKind> entry_kind(const std::filesystem::path& path);

// entry_kind() shortcuts; an unreadable path answers false.
bool is_regular_file_no_follow(const std::filesystem::path& path);
bool is_symbolic_link(const std::filesystem::path& path);

// Lets the owner start the regular file at `path` as a program (on Linux the
// owner's execute bit, and the group's and others' where they may read);
// a link or a missing file is left alone. Nothing to do on Windows.
Result<void> make_startable(const std::filesystem::path& path);

// The steps of write_file_atomically(), named by the crash-safety test hook.
enum class AtomicWriteStep { CreateTemporary, Write, Flush, Rename };

#if LK_DEVELOPMENT_BUILD
// Makes every later write_file_atomically() in this process fail at `step`
// with an I/O error, as the system would; nullopt ends that.
void fail_atomic_write_for_testing(std::optional<AtomicWriteStep> step);
#endif

}  // namespace lk::platform
