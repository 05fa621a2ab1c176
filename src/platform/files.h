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
// mixture. An existing regular target keeps its permission bits (never
// those of what a link points to, and never the set-id bits). The temporary
// file is removed on every failure.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// write_file_atomically() for a file in a folder that other accounts share
// (the temp folder): nothing is taken from what is at the target, which is
// replaced whole whatever it is (a link as a link, never followed): on Linux
// the new file has mode 0644, on Windows the folder's inherited rights.
Result<void> write_fresh_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Flushes a file's content to the disk; for a folder, its entries (on
// Windows the file system keeps those safe by itself).
Result<void> flush_file_to_disk(const std::filesystem::path& path);

// Flushes everything written to the file system that holds `path`: one
// call in place of a flush per file (Linux: syncfs; Windows: the volume's
// buffers, which only an administrator may flush: others get the error and
// flush their files one by one).
Result<void> flush_file_system(const std::filesystem::path& path);

// Gives the file at `source` a second name at `destination` (which must not
// exist, on the same volume) when the file there then has the rights a new
// file at `destination` would have: on Linux a hard link (a file's mode is
// its own either way). On Windows a hard link would keep the file's own
// access list instead of the destination folder's, so this fails there
// with ERROR_NOT_SUPPORTED and the caller copies.
Result<void> link_with_destination_rights(const std::filesystem::path& source,
                                          const std::filesystem::path& destination);

// Gives the entry at `source` itself a second name at `destination` (which
// must not exist, on the same volume): a hard link, of a link as a link on
// Linux. The entry keeps its content, mode, times and owner under both
// names. Fails with the system's text where the system refuses (a folder,
// another volume, a file the system will not link).
Result<void> link_entry(const std::filesystem::path& source, const std::filesystem::path& destination);

// True when the path's attributes can be read (links followed): a file, a
// folder or anything else exists there.
bool path_exists(const std::filesystem::path& path);

enum class EntryKind { Missing, RegularFile, Directory, Symlink, Other };

// What the path itself is, without following a final link. A path that does
// not exist (or whose parent is not a folder) is Missing; other failures
// (for example a denied search permission) are errors.
Result<EntryKind> entry_kind(const std::filesystem::path& path);

// entry_kind() of an entry that a folder listing gave, from what the
// listing already tells where the system gives it (Linux), from the file
// attributes otherwise (the C++ library on Windows takes a junction or a
// link to a folder for a plain folder).
Result<EntryKind> listed_entry_kind(const std::filesystem::directory_entry& entry);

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
