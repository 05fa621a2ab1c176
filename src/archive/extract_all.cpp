#include "archive/extract_all.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/entry_name.h"
#include "archive/output_file.h"
#include "archive/whole_inflate.h"
#include "text/path_text.h"

namespace lk::archive {
namespace {

namespace fs = std::filesystem;

// The owner's execute bit of a Unix file mode.
constexpr std::uint32_t kOwnerExecute = 0100;

enum class Plan { file, folder, skip };

struct EntryPlan {
  Plan plan = Plan::skip;
  std::vector<std::string> components;
};

Error from_error_code(const std::string& what, const std::error_code& code) {
  return Error(what, Error::from_os(code.message(), code.value()));
}

bool cancelled(const ExtractOptions& options) {
  return options.cancel != nullptr && options.cancel->load();
}

// Checks every entry before anything is written: unreadable entries fail,
// unsafe ones are skipped or fail as the options say.
Result<std::vector<EntryPlan>> plan_entries(const ZipReader& zip, const ExtractOptions& options) {
  std::vector<EntryPlan> plans(zip.entry_count());
  for (std::size_t i = 0; i < zip.entry_count(); ++i) {
    const ZipEntry& entry = zip.entry(i);
    Result<void> readable = zip.check_entry(i);
    if (!readable) return std::move(readable).error();
    Result<std::vector<std::string>> components = safe_entry_components(entry.name);
    if (components && entry.is_symlink())
      components = Error("link entries are not extracted (" + entry.name + ")");
    if (!components) {
      if (options.unsafe_entries == UnsafeEntries::fail) return std::move(components).error();
      continue;
    }
    plans[i].plan = entry.is_folder() ? Plan::folder : Plan::file;
    plans[i].components = std::move(*components);
  }
  return plans;
}

// Makes the first `count` components below `root` folders, refusing to go
// through anything that is not a real folder (a link above all).
Result<void> make_folders(const fs::path& root, const std::vector<std::string>& components,
                          std::size_t count) {
  fs::path path = root;
  for (std::size_t i = 0; i < count; ++i) {
    path = path_below(path, {components[i]});
    std::error_code code;
    fs::file_status status = fs::symlink_status(path, code);
    if (status.type() == fs::file_type::not_found) {
      fs::create_directory(path, code);
      // Another worker may have made it meanwhile; look again either way.
      status = fs::symlink_status(path, code);
    }
    if (status.type() == fs::file_type::symlink) {
      return Error("refusing to extract through the link " + text::path_to_utf8(path));
    }
    if (status.type() != fs::file_type::directory) {
      return code ? from_error_code("failed to create the folder " + text::path_to_utf8(path), code)
                  : Error("not a folder: " + text::path_to_utf8(path));
    }
  }
  return ok();
}

std::string random_token() {
  std::random_device random;
  std::uint64_t value = (std::uint64_t{random()} << 32) | random();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int shift = 60; shift >= 0; shift -= 4)
    token += kDigits[(value >> shift) & 0xF];
  return token;
}

class Extraction {
 public:
  Extraction(const ZipReader& zip, fs::path folder, const ExtractOptions& options,
             std::vector<EntryPlan> plans)
      : m_zip(zip),
        m_folder(std::move(folder)),
        m_options(options),
        m_plans(std::move(plans)),
        m_slots(m_plans.size()) {}

  Result<void> run() {
    std::size_t files = static_cast<std::size_t>(std::count_if(
        m_plans.begin(), m_plans.end(), [](const EntryPlan& p) { return p.plan == Plan::file; }));
    std::size_t threads = m_options.threads != 0 ? m_options.threads : std::thread::hardware_concurrency();
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(files, 1));
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t)
      workers.emplace_back([this] { work(); });
    Result<void> committed = commit_in_order();
    m_stop = true;
    for (std::thread& worker : workers)
      worker.join();
    if (!committed) remove_uncommitted_temp_files();
    return committed;
  }

 private:
  struct Slot {
    std::optional<Result<void>> result;
    fs::path temp;
  };

  void work() {
    WholeEntryBuffers buffers;
    while (!m_stop) {
      std::size_t index = m_next++;
      if (index >= m_plans.size()) return;
      Result<void> result = m_plans[index].plan == Plan::file ? write_temp(index, buffers) : ok();
      std::lock_guard lock(m_mutex);
      m_slots[index].result = std::move(result);
      m_ready.notify_all();
    }
  }

  fs::path destination(std::size_t index) const { return path_below(m_folder, m_plans[index].components); }

  Result<void> write_temp(std::size_t index, WholeEntryBuffers& buffers) {
    const std::vector<std::string>& components = m_plans[index].components;
    Result<void> folders = make_folders(m_folder, components, components.size() - 1);
    if (!folders) return folders;
    fs::path temp = destination(index).parent_path() /
                    (".lk-extract-" + m_run_token + "-" + std::to_string(index) + ".tmp");
    const std::optional<std::uint32_t> mode = m_zip.entry(index).unix_mode();
    Result<OutputFile> file = OutputFile::create_new(temp, mode && (*mode & kOwnerExecute) != 0);
    if (!file) return std::move(file).error();
    {
      std::lock_guard lock(m_mutex);
      m_slots[index].temp = temp;
    }
    ReadOptions read_options = m_options.read;
    read_options.buffers = &buffers;
    Result<void> read = m_zip.read_entry(
        index,
        [&](std::span<const std::uint8_t> chunk) -> Result<void> {
          if (m_stop || cancelled(m_options)) return Error(kCancelledMessage);
          return file->write(chunk);
        },
        read_options);
    Result<void> closed = file->close();
    if (read && !closed) read = std::move(closed);
    std::error_code ignored;
    if (!read) fs::remove(temp, ignored);
    return read;
  }

  Result<void> commit_in_order() {
    for (std::size_t index = 0; index < m_slots.size(); ++index) {
      Result<void> result = wait_for(index);
      if (!result) return result;
      if (cancelled(m_options)) return Error(kCancelledMessage);
      Result<EntryOutcome> outcome = commit(index);
      if (!outcome) return std::move(outcome).error();
      if (m_options.on_step) m_options.on_step(ExtractStep{index, m_zip.entry(index), *outcome});
    }
    return ok();
  }

  Result<void> wait_for(std::size_t index) {
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_slots[index].result.has_value(); });
    return *m_slots[index].result;
  }

  Result<EntryOutcome> commit(std::size_t index) {
    const EntryPlan& plan = m_plans[index];
    if (plan.plan == Plan::skip) return EntryOutcome::skipped;
    if (plan.plan == Plan::folder) {
      Result<void> folders = make_folders(m_folder, plan.components, plan.components.size());
      if (!folders) return std::move(folders).error();
      return EntryOutcome::folder_made;
    }
    fs::path temp;
    {
      std::lock_guard lock(m_mutex);
      temp = std::exchange(m_slots[index].temp, fs::path());
    }
    // rename replaces a link at the destination instead of following it.
    std::error_code code;
    fs::rename(temp, destination(index), code);
    if (code) {
      fs::remove(temp, code);
      return from_error_code("failed to move " + text::path_to_utf8(destination(index)) + " into place",
                             code);
    }
    return EntryOutcome::file_written;
  }

  void remove_uncommitted_temp_files() {
    std::error_code ignored;
    for (Slot& slot : m_slots) {
      if (!slot.temp.empty()) fs::remove(slot.temp, ignored);
    }
  }

  const ZipReader& m_zip;
  fs::path m_folder;
  const ExtractOptions& m_options;
  std::vector<EntryPlan> m_plans;
  std::vector<Slot> m_slots;
  // Part of every temp name, so that no entry of the archive can name (and
  // so replace) another entry's temp file.
  std::string m_run_token = random_token();
  std::atomic<std::size_t> m_next = 0;
  std::atomic<bool> m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_ready;
};

}  // namespace

Result<void> extract_all(const ZipReader& zip, const fs::path& folder, const ExtractOptions& options) {
  Result<std::vector<EntryPlan>> plans = plan_entries(zip, options);
  if (!plans) return std::move(plans).error();
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) return from_error_code("failed to create the folder " + text::path_to_utf8(folder), code);
  return Extraction(zip, folder, options, std::move(*plans)).run();
}

}  // namespace lk::archive
