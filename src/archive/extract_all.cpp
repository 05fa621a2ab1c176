#include "archive/extract_all.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/entry_name.h"
#include "archive/output_file.h"
#include "archive/whole_inflate.h"
#include "platform/files.h"
#include "text/ascii.h"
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
  // No other entry can name the same file: when nothing is there yet, the
  // entry is written at its destination straight away instead of into a
  // temp file renamed at its commit.
  bool in_place = false;
};

Error from_error_code(const std::string& what, const std::error_code& code) {
  return Error(what, Error::from_os(code.message(), code.value()));
}

bool cancelled(const ExtractOptions& options) {
  return options.cancel != nullptr && options.cancel->load();
}

// A form of the path that all spellings of one file share on any system:
// ASCII letters in one case, the few other characters that fold to ASCII
// letters as those, and every run of other characters as one mark (beyond
// ASCII, case rules differ between systems). Paths whose keys differ never
// name the same file.
std::string collision_key(const std::vector<std::string>& components) {
  constexpr char kMark = '\x01';
  static constexpr std::pair<std::string_view, std::string_view> kFoldingToAscii[] = {
      {"\xE2\x84\xAA", "k"},  // KELVIN SIGN
      {"\xC5\xBF", "s"},      // LATIN SMALL LETTER LONG S
      {"\xC4\xB0", "i\x01"},  // LATIN CAPITAL LETTER I WITH DOT ABOVE: "i" and a combining dot
  };
  std::string key;
  for (const std::string& component : components) {
    key += '/';
    std::string_view rest = component;
    while (!rest.empty()) {
      const auto folding = std::find_if(std::begin(kFoldingToAscii), std::end(kFoldingToAscii),
                                        [&](const auto& pair) { return rest.starts_with(pair.first); });
      std::string_view piece;
      if (folding != std::end(kFoldingToAscii)) {
        piece = folding->second;
        rest.remove_prefix(folding->first.size());
      } else if (static_cast<unsigned char>(rest.front()) >= 0x80) {
        piece = std::string_view(&kMark, 1);
        rest.remove_prefix(1);
      } else {
        key += ascii_lower(rest.front());
        rest.remove_prefix(1);
        continue;
      }
      for (const char c : piece)
        if (c != kMark || key.empty() || key.back() != kMark) key += c;
    }
  }
  return key;
}

// True when a component may be a Windows short (8.3) name, such as
// "PROGRA~1", which can name the same file as a longer one however the two
// are spelled.
bool may_be_short_name(const std::vector<std::string>& components) {
  return std::any_of(components.begin(), components.end(),
                     [](const std::string& component) { return component.find('~') != std::string::npos; });
}

// Marks the file entries that no other entry may also name. With a
// possible short name in the archive no entry is sure of that: all go
// through a temporary file, committed in their order.
void mark_in_place(std::vector<EntryPlan>& plans) {
  if (std::any_of(plans.begin(), plans.end(), [](const EntryPlan& plan) {
        return plan.plan != Plan::skip && may_be_short_name(plan.components);
      }))
    return;
  std::unordered_map<std::string, std::size_t> named;
  for (const EntryPlan& plan : plans)
    if (plan.plan != Plan::skip) ++named[collision_key(plan.components)];
  for (EntryPlan& plan : plans)
    plan.in_place = plan.plan == Plan::file && named[collision_key(plan.components)] == 1;
}

// Checks one entry: an unreadable one fails, an unsafe one is skipped or
// fails as the options say.
Result<EntryPlan> plan_entry(const ZipReader& zip, std::size_t index, const ExtractOptions& options) {
  const ZipEntry& entry = zip.entry(index);
  Result<void> readable = zip.check_entry(index);
  if (!readable) return std::move(readable).error();
  Result<std::vector<std::string>> components = safe_entry_components(entry.name);
  if (components && entry.is_symbolic_link())
    components = Error("link entries are not extracted (" + entry.name + ")");
  if (!components) {
    if (options.unsafe_entries == UnsafeEntries::fail) return std::move(components).error();
    return EntryPlan{};
  }
  return EntryPlan{.plan = entry.is_folder() ? Plan::folder : Plan::file,
                   .components = std::move(*components)};
}

// Makes the first `count` components below `root` folders, refusing to go
// through anything that is not a real folder (a link above all).
Result<void> make_folders(const fs::path& root, const std::vector<std::string>& components,
                          std::size_t count) {
  fs::path path = root;
  for (std::size_t i = 0; i < count; ++i) {
    path = path_below(path, {components[i]});
    std::error_code code;
    Result<platform::EntryKind> kind = platform::entry_kind(path);
    if (kind && *kind == platform::EntryKind::Missing) {
      fs::create_directory(path, code);
      // Another worker may have made it meanwhile; look again either way.
      kind = platform::entry_kind(path);
    }
    if (!kind) return Error("failed to create the folder " + text::path_to_utf8(path), kind.error());
    if (*kind == platform::EntryKind::Symlink) {
      return Error("refusing to extract through the link " + text::path_to_utf8(path));
    }
    if (*kind != platform::EntryKind::Directory) {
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
  Extraction(const ZipReader& zip, fs::path folder, const ExtractOptions& options)
      : m_zip(zip),
        m_folder(std::move(folder)),
        m_options(options),
        m_plans(zip.entry_count()),
        m_refusals(zip.entry_count()),
        m_slots(zip.entry_count()) {}

  // The workers first check every entry between them, then, when none
  // fails the run, extract; nothing is written before all are checked.
  Result<void> run() {
    std::size_t threads = m_options.threads != 0 ? m_options.threads : std::thread::hardware_concurrency();
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(m_plans.size(), 1));
    // Each worker's buffers outlive it: let go on this thread once every
    // worker has ended, they cost no contended unmapping while others work.
    std::vector<ReadBuffers> buffers(threads);
    // Every worker is made before any starts: workers already at work slow
    // the making of the others down.
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t)
      workers.emplace_back([this, &own = buffers[t]] {
        if (!wait_for_phase(Phase::check)) return;
        check_entries();
        if (!wait_for_phase(Phase::extract)) return;
        work(own);
      });
    enter(Phase::check);
    Result<void> planned = finish_plan();
    enter(planned ? Phase::extract : Phase::stopped);
    Result<void> committed = planned ? commit_in_order() : std::move(planned);
    m_stop = true;
    for (std::thread& worker : workers)
      worker.join();
    if (!committed) remove_uncommitted_files();
    return committed;
  }

 private:
  struct Slot {
    std::optional<Result<void>> result;
    fs::path written;       // the file made for the entry, until it is committed
    bool in_place = false;  // that file is the destination itself
  };

  // In order; a run that fails its checks goes to `stopped` instead of `extract`.
  enum class Phase { made, check, extract, stopped };

  void enter(Phase phase) {
    {
      std::lock_guard lock(m_mutex);
      m_phase = phase;
    }
    m_phase_changed.notify_all();
  }

  // False when the run stopped instead.
  bool wait_for_phase(Phase phase) {
    std::unique_lock lock(m_mutex);
    m_phase_changed.wait(lock, [&] { return m_phase >= phase; });
    return m_phase != Phase::stopped;
  }

  void check_entries() {
    std::size_t checked = 0;
    for (std::size_t index = m_next_check++; index < m_plans.size(); index = m_next_check++, ++checked) {
      Result<EntryPlan> plan = plan_entry(m_zip, index, m_options);
      if (plan) {
        m_plans[index] = std::move(*plan);
      } else {
        m_refusals[index] = std::move(plan).error();
      }
    }
    std::lock_guard lock(m_mutex);
    m_checked += checked;
    if (m_checked == m_plans.size()) m_ready.notify_all();
  }

  // Once every entry is checked: the first refusal in archive order fails
  // the run before anything is written; else the target folder is made.
  Result<void> finish_plan() {
    {
      std::unique_lock lock(m_mutex);
      m_ready.wait(lock, [&] { return m_checked == m_plans.size(); });
    }
    for (std::optional<Error>& refusal : m_refusals)
      if (refusal) return std::move(*refusal);
    mark_in_place(m_plans);
    std::error_code code;
    fs::create_directories(m_folder, code);
    if (code) return from_error_code("failed to create the folder " + text::path_to_utf8(m_folder), code);
    return ok();
  }

  void work(ReadBuffers& buffers) {
    while (!m_stop) {
      std::size_t index = m_next++;
      if (index >= m_plans.size()) return;
      Result<void> result = m_plans[index].plan == Plan::file ? write_file(index, buffers) : ok();
      std::lock_guard lock(m_mutex);
      m_slots[index].result = std::move(result);
      if (index == m_awaited) m_ready.notify_all();
    }
  }

  fs::path destination(std::size_t index) const { return path_below(m_folder, m_plans[index].components); }

  // The entry's file: its destination when the entry may be written in
  // place and nothing is there yet, else a temp file beside it.
  Result<OutputFile> create_file(std::size_t index) {
    const fs::path target = destination(index);
    const std::optional<std::uint32_t> mode = m_zip.entry(index).unix_mode();
    const bool executable = mode && (*mode & kOwnerExecute) != 0;
    if (m_plans[index].in_place) {
      Result<std::optional<OutputFile>> file = OutputFile::create_if_absent(target, executable);
      if (!file) return std::move(file).error();
      if (*file) {
        record_written(index, target, true);
        return std::move(**file);
      }
    }
    fs::path temp =
        target.parent_path() / (".lk-extract-" + m_run_token + "-" + std::to_string(index) + ".tmp");
    Result<OutputFile> file = OutputFile::create_new(temp, executable);
    if (file) record_written(index, std::move(temp), false);
    return file;
  }

  void record_written(std::size_t index, fs::path path, bool in_place) {
    std::lock_guard lock(m_mutex);
    m_slots[index].written = std::move(path);
    m_slots[index].in_place = in_place;
  }

  Result<void> write_file(std::size_t index, ReadBuffers& buffers) {
    const std::vector<std::string>& components = m_plans[index].components;
    Result<void> folders = make_folders(m_folder, components, components.size() - 1);
    if (!folders) return folders;
    Result<OutputFile> file = create_file(index);
    if (!file) return std::move(file).error();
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
    if (!read) remove_written(index);
    return read;
  }

  void remove_written(std::size_t index) {
    fs::path written;
    {
      std::lock_guard lock(m_mutex);
      written = std::exchange(m_slots[index].written, fs::path());
    }
    std::error_code ignored;
    if (!written.empty()) fs::remove(written, ignored);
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
    m_awaited = index;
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
    fs::path written;
    bool in_place = false;
    {
      std::lock_guard lock(m_mutex);
      written = std::exchange(m_slots[index].written, fs::path());
      in_place = m_slots[index].in_place;
    }
    if (in_place) return EntryOutcome::file_written;
    // rename replaces a link at the destination instead of following it.
    std::error_code code;
    fs::rename(written, destination(index), code);
    if (code) {
      fs::remove(written, code);
      return from_error_code("failed to move " + text::path_to_utf8(destination(index)) + " into place",
                             code);
    }
    return EntryOutcome::file_written;
  }

  // What a failed or cancelled run made for the entries it did not commit.
  void remove_uncommitted_files() {
    std::error_code ignored;
    for (Slot& slot : m_slots) {
      if (!slot.written.empty()) fs::remove(slot.written, ignored);
    }
  }

  const ZipReader& m_zip;
  fs::path m_folder;
  const ExtractOptions& m_options;
  std::vector<EntryPlan> m_plans;
  std::vector<std::optional<Error>> m_refusals;  // why an entry fails the run
  std::vector<Slot> m_slots;
  // Part of every temp name, so that no entry of the archive can name (and
  // so replace) another entry's temp file.
  std::string m_run_token = random_token();
  std::atomic<std::size_t> m_next = 0;
  std::atomic<bool> m_stop = false;
  std::mutex m_mutex;
  Phase m_phase = Phase::made;
  std::condition_variable m_phase_changed;
  std::atomic<std::size_t> m_next_check = 0;
  std::size_t m_checked = 0;
  // The entry the committing thread waits for: only its end wakes it.
  std::size_t m_awaited = 0;
  std::condition_variable m_ready;
};

}  // namespace

Result<void> extract_all(const ZipReader& zip, const fs::path& folder, const ExtractOptions& options) {
  return Extraction(zip, folder, options).run();
}

}  // namespace lk::archive
