/*
 * Turns the key map into text and back, and guards the stored copy with a lock. Reading takes a
 * shared lock and parses the file; updating takes an exclusive lock, parses, lets the callback
 * edit the map, and writes the serialized result. Parsing splits a line at its raw tabs before it
 * undoes the escapes, the reverse of how the line was built. Errors travel up as results, so a
 * file that fails to parse ends an update before anything is written.
 */
#include "platform/posix/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace lk::platform::posix {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "lklauncher-registry 1";

// Without the doubled backslash, the data C:\temp would read back with a tab in place of its \t.
// Once escaped, a field holds no raw tab or line feed, which is what lets the parser split first
// and unescape afterwards.
std::string escape(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

Result<std::string> unescape(std::string_view text) {
  std::string plain;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '\\') {
      plain += text[index];
      continue;
    }
    // Steps onto the character after the backslash; at the end of the text there is none, and the
    // field is refused rather than guessed at.
    if (++index == text.size()) return Error("a field ends in a lone backslash");
    switch (text[index]) {
      case '\\':
        plain += '\\';
        break;
      case 't':
        plain += '\t';
        break;
      case 'r':
        plain += '\r';
        break;
      case 'n':
        plain += '\n';
        break;
      default:
        return Error("unknown escape \\" + std::string(1, text[index]));
    }
  }
  return plain;
}

// Empty fields are kept: "value\t\tREG_SZ\tx" gives four fields, the second being the empty name
// of a default value. An empty line gives one empty field, which parse_line refuses.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Starts at 1 because field 0 is the record's tag, which parse_line compares as it stands.
Result<std::vector<std::string>> unescape_all(const std::vector<std::string_view>& fields) {
  std::vector<std::string> plain;
  for (std::size_t index = 1; index < fields.size(); ++index) {
    Result<std::string> field = unescape(fields[index]);
    if (!field) return field.error();
    plain.push_back(std::move(*field));
  }
  return plain;
}

// Reads one line into the keys; `current` is the key that value lines join.
Result<void> parse_line(std::string_view line, RegistryKeys& keys, RegistryKey*& current) {
  const std::vector<std::string_view> fields = split_tabs(line);
  Result<std::vector<std::string>> plain = unescape_all(fields);
  if (!plain) return plain.error();
  if (fields[0] == "key" && plain->size() == 1) {
    // The pointer stays valid while later keys are added, since a std::map does not move its
    // elements. A repeated key line finds the same entry: its values join the earlier ones and its
    // spelling of the path replaces the earlier one.
    current = &keys[fold_registry_name((*plain)[0])];
    current->path = (*plain)[0];
    return ok();
  }
  if (fields[0] == "value" && plain->size() == 3 && current != nullptr) {
    current->values.push_back({(*plain)[0], (*plain)[1], (*plain)[2]});
    return ok();
  }
  return Error("unknown record");
}

// The lock lasts as long as the returned descriptor stays open, so callers hold it in a local
// until they finish. It sits on a file of its own because the rename in an update replaces
// registry.txt, and a lock on the replaced file would not hold off a process that opens the new
// one.
Result<UniqueFd> lock_store(const fs::path& folder, int operation) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return os_error(error.value());
  UniqueFd fd(::open((folder / "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return last_os_error();
  while (::flock(fd.get(), operation) != 0) {
    if (errno != EINTR) return last_os_error();
  }
  return fd;
}

// The caller must hold the lock. A file that does not exist yet counts as an empty registry, while
// one that exists with no content is an error.
Result<RegistryKeys> read_unlocked(const fs::path& file) {
  if (!path_exists(file)) return RegistryKeys{};
  Result<std::string> text = read_file(file);
  if (!text) return text.error();
  Result<RegistryKeys> keys = parse_registry(*text);
  if (!keys) return Error("the registry store " + file.string() + " is damaged", keys.error());
  return keys;
}

}  // namespace

std::string fold_registry_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string serialize_registry(const RegistryKeys& keys) {
  std::string text(kHeader);
  text += '\n';
  for (const auto& [folded, key] : keys) {
    text += "key\t" + escape(key.path) + "\n";
    for (const RegistryValue& value : key.values) {
      text += "value\t" + escape(value.name) + "\t" + escape(value.type) + "\t" + escape(value.data) + "\n";
    }
  }
  return text;
}

Result<RegistryKeys> parse_registry(std::string_view text) {
  RegistryKeys keys;
  RegistryKey* current = nullptr;
  std::size_t line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A line counts only with its line feed, so a file cut off in the middle of a record is
    // refused instead of yielding shortened data.
    if (end == std::string_view::npos) return Error("the last line is incomplete");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++line_number;
    if (line_number == 1) {
      if (line != kHeader) return Error("unknown format");
      continue;
    }
    if (auto parsed = parse_line(line, keys, current); !parsed) {
      return Error("line " + std::to_string(line_number), parsed.error());
    }
  }
  if (line_number == 0) return Error("the file is empty");
  return keys;
}

RegistryStore::RegistryStore(fs::path folder) : m_folder(std::move(folder)) {}

Result<RegistryStore> RegistryStore::open_default() {
  Result<fs::path> data = known_folder(KnownFolder::RoamingAppData);
  if (!data) return data.error();
  return RegistryStore(*data / "lklauncher-registry");
}

Result<RegistryKeys> RegistryStore::read() const {
  Result<UniqueFd> lock = lock_store(m_folder, LOCK_SH);
  if (!lock) return lock.error();
  return read_unlocked(m_folder / "registry.txt");
}

Result<void> RegistryStore::update(const std::function<bool(RegistryKeys&)>& change) const {
  Result<UniqueFd> lock = lock_store(m_folder, LOCK_EX);
  if (!lock) return lock.error();
  const fs::path file = m_folder / "registry.txt";
  Result<RegistryKeys> keys = read_unlocked(file);
  if (!keys) return keys.error();
  // When the callback answers false, its edits to the map are dropped and the file is not touched.
  if (!change(*keys)) return ok();
  return write_file_atomically(file, serialize_registry(*keys));
}

}  // namespace lk::platform::posix
