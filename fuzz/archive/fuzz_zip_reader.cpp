// Feeds arbitrary bytes to the zip reader as a whole archive: open, list,
// check every name, read every entry under a byte cap. Any crash, hang,
// leak or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/entry_name.h"
#include "archive/zip_reader.h"

namespace {

// Declared sizes may be huge; reading stops after this many bytes per input
// so that each run stays fast.
constexpr std::uint64_t kReadCap = 1 << 20;

// What the name check promises of every component it lets through.
void check_components(const std::vector<std::string>& components) {
  if (components.empty()) std::abort();
  for (const std::string& component : components) {
    if (component.empty() || component == "." || component == ".." ||
        component.find_first_of("/\\:") != std::string::npos || component.back() == '.' ||
        component.back() == ' ') {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lk::archive;
  lk::Result<ZipReader> zip =
      ZipReader::open(make_memory_source(std::vector<std::uint8_t>(data, data + size)));
  if (!zip) return 0;
  std::uint64_t read = 0;
  for (std::size_t i = 0; i < zip->entry_count(); ++i) {
    const ZipEntry& entry = zip->entry(i);
    lk::Result<std::vector<std::string>> components = safe_entry_components(entry.name);
    if (components) check_components(*components);
    (void)entry.is_folder();
    (void)entry.is_symbolic_link();
    if (!zip->check_entry(i)) continue;
    (void)zip->read_entry(i, [&](std::span<const std::uint8_t> chunk) -> lk::Result<void> {
      read += chunk.size();
      if (read > kReadCap) return lk::Error("read cap reached");
      return lk::ok();
    });
    if (read > kReadCap) break;
  }
  return 0;
}
