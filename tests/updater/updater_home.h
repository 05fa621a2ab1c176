// A private home for one updater test: HOME, the XDG folders and TMPDIR (the
// updaters' temp folder, where their stage, backup, journal and status file
// go) all point into one temp folder, removed afterwards. Also the helpers
// the updater tests share: a folder's whole tree as text, and packages.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace lk::test {

class UpdaterHome {
 public:
  UpdaterHome() {
    for (const char* folder : {"home", "tmp", "install"})
      std::filesystem::create_directories(m_root.path() / folder);
    point("HOME", home());
    point("XDG_DATA_HOME", home() / "data");
    point("XDG_CONFIG_HOME", home() / "config");
    point("XDG_CACHE_HOME", home() / "cache");
    // The temp folder: TMPDIR on Linux, TMP (or TEMP) on Windows.
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
      point(name, temp());
  }

  // The variables get their earlier values back, so that a later home is
  // made in the machine's temp folder again.
  ~UpdaterHome() {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        EXPECT_TRUE(platform::set_environment(name, *value));
      } else {
        EXPECT_TRUE(platform::unset_environment(name));
      }
    }
  }

  const std::filesystem::path& root() const { return m_root.path(); }
  std::filesystem::path home() const { return m_root.path() / "home"; }
  std::filesystem::path temp() const { return m_root.path() / "tmp"; }
  std::filesystem::path install() const { return m_root.path() / "install"; }
  std::filesystem::path status_file() const { return temp() / "lkselfrenew-status.txt"; }

  // Writes `content` at `relative` below `folder`, making its folders.
  static void put(const std::filesystem::path& folder, const std::string& relative,
                  const std::string& content) {
    const std::filesystem::path path = folder / relative;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::write_file_atomically(path, content));
  }

 private:
  void point(const std::string& name, const std::filesystem::path& folder) {
    m_saved.emplace_back(name, platform::environment_text(name));
    EXPECT_TRUE(platform::set_environment(name, folder.string()));
  }

  TempDir m_root;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Windows has no execute bit (the C runtime makes one up from the name).
#ifdef _WIN32
inline constexpr bool kHasExecuteBit = false;
#else
inline constexpr bool kHasExecuteBit = true;
#endif

// The name as tree_of() lists an executable file.
inline std::string executable_entry(std::string name) {
  if (kHasExecuteBit) name += '*';
  return name;
}

// Every entry below `folder` (links not followed): "relative/dir/" for a
// folder, "relative/file" = content (with "*" after the name of an
// executable file), "relative/link ->" for a link.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code failure;
  for (fs::recursive_directory_iterator walk(folder, failure), end; !failure && walk != end;
       walk.increment(failure)) {
    const std::string relative = walk->path().lexically_relative(folder).generic_string();
    if (walk->is_symlink()) {
      tree[relative + " ->"] = "";
    } else if (walk->is_directory()) {
      tree[relative + "/"] = "";
    } else {
      const bool executable =
          kHasExecuteBit && (walk->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
      tree[relative + (executable ? "*" : "")] = platform::read_file(walk->path()).value_or("<unreadable>");
    }
  }
  return tree;
}

// A package entry; executable ones are made on Unix with mode 0755.
inline ZipWriterEntry package_entry(std::string name, std::string content, bool executable = false) {
  ZipWriterEntry entry{.name = std::move(name), .content = std::move(content)};
  if (executable) entry.unix_mode = 0100755;
  return entry;
}

#ifndef _WIN32
// chattr +i for the life of the object: files or folders that even root
// cannot change (set() says whether the file system allows it), all set by
// one chattr.
class Immutable {
 public:
  explicit Immutable(std::filesystem::path path) : Immutable(std::vector{std::move(path)}) {}
  explicit Immutable(std::vector<std::filesystem::path> paths) : m_paths(std::move(paths)) {
    m_set = chattr("+i");
  }
  ~Immutable() { release(); }
  bool set() const { return m_set; }
  void release() {
    if (m_set) chattr("-i");
    m_set = false;
  }

 private:
  bool chattr(const char* flag) const {
    std::vector<std::string> arguments = {flag};
    for (const std::filesystem::path& path : m_paths)
      arguments.push_back(path.string());
    Result<platform::ProcessOutcome> ran = platform::run_process(
        {.program = "/usr/bin/chattr", .arguments = arguments}, {.timeout = std::chrono::seconds(60)});
    return ran && ran->exit_code == 0;
  }
  std::vector<std::filesystem::path> m_paths;
  bool m_set = false;
};

// Files the updater cannot replace, for the life of the object.
using Blocker = Immutable;
using Blockers = Immutable;
#else
// A file held open without sharing its removal, which Windows will not let
// another program replace, for the life of the object.
class Blocker {
 public:
  explicit Blocker(const std::filesystem::path& path) : m_file(std::in_place, path, std::ios::binary) {}
  bool set() const { return m_file && m_file->is_open(); }
  void release() { m_file.reset(); }

 private:
  std::optional<std::ifstream> m_file;
};

// Blocker for many files at once, each held by a handle of its own (the C
// runtime opens at most 512 streams).
class Blockers {
 public:
  explicit Blockers(const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths)
      m_files.push_back(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  ~Blockers() { release(); }
  Blockers(const Blockers&) = delete;
  Blockers& operator=(const Blockers&) = delete;
  bool set() const {
    return std::none_of(m_files.begin(), m_files.end(),
                        [](HANDLE file) { return file == INVALID_HANDLE_VALUE; });
  }
  void release() {
    for (HANDLE file : m_files)
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    m_files.clear();
  }

 private:
  std::vector<HANDLE> m_files;
};
#endif

}  // namespace lk::test
