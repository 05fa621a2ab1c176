// Reads a generated filelist.json of 100,000 entries with our record reader
// and with nlohmann::json (parsed, then converted into the same structs), in
// the same run, and prints the time of each and their ratio.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/file_list.h"
#include "support/machine_info.h"

namespace {

constexpr std::size_t entry_count = 100000;
// With nine rounds the median is the fifth smallest reading, so one slow round cannot move it far.
constexpr int rounds = 9;

std::string generated_file_list() {
  std::string text = "{\n  \"files\": [\n";
  // The fixed seed makes the text identical on each run; the multiplication below wraps modulo
  // 2^64, which is well defined for unsigned integers.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const char* hex = "0123456789abcdef";
  for (std::size_t i = 0; i < entry_count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string digest;
    // The 64-bit state holds only 16 hex digits, so d % 16 walks them from the lowest up and
    // repeats the same group four times to reach the 64 characters of a digest.
    for (int d = 0; d < 64; ++d)
      digest.push_back(hex[(state >> ((d % 16) * 4)) & 0xFU]);
    // Only every tenth entry carries "important", so both readers must also handle the missing
    // key. The last entry gets no comma, since JSON allows none before the closing bracket.
    text += "    {\"path\": \"Emberwake_Data/StreamingAssets/bundle_" + std::to_string(i) + "/part_" +
            std::to_string(state % 97) + ".dat\", \"sha256\": \"" + digest +
            "\", \"size\": " + std::to_string(state % 2000000000ULL) +
            (i % 10 == 0 ? ", \"important\": true" : "") + "}" + (i + 1 < entry_count ? ",\n" : "\n");
  }
  text += "  ]\n}\n";
  return text;
}

// Sums that let the two readers' results be compared without keeping both manifests; a changed
// order of entries would not show.
struct Tally {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
  std::size_t important = 0;
  bool operator==(const Tally&) const = default;
};

Tally tally(const lk::records::FileListManifest& manifest) {
  Tally result;
  for (const auto& entry : manifest.files) {
    ++result.entries;
    result.bytes += entry.size + entry.path.size() + entry.sha256.size();
    result.important += entry.important ? 1 : 0;
  }
  return result;
}

Tally read_with_records(const std::string& text) {
  auto manifest = lk::records::deserialize_file_list_manifest(text);
  if (!manifest) {
    std::fprintf(stderr, "records reader failed: %s\n", manifest.error().message().c_str());
    std::exit(1);
  }
  return tally(*manifest);
}

Tally read_with_nlohmann(const std::string& text) {
  const nlohmann::json document = nlohmann::json::parse(text);
  lk::records::FileListManifest manifest;
  const auto& files = document.at("files");
  manifest.files.reserve(files.size());
  for (const auto& item : files) {
    lk::records::ManifestFileEntry entry;
    entry.path = item.at("path").get<std::string>();
    entry.sha256 = item.at("sha256").get<std::string>();
    entry.size = item.at("size").get<std::uint64_t>();
    // A missing key counts as false here, whereas at() above throws when a required key is absent.
    entry.important = item.value("important", false);
    manifest.files.push_back(std::move(entry));
  }
  return tally(manifest);
}

// The timed span covers parsing, tallying and freeing what the reader built, because its locals
// are destroyed before it returns.
template <typename Read>
double seconds_of(Read read, const std::string& text, Tally& result) {
  const auto start = std::chrono::steady_clock::now();
  result = read(text);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy to sort, leaving the caller's readings in order. The list must not be empty; for an
// even count this is the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const std::string text = generated_file_list();
  std::vector<double> ours;
  std::vector<double> reference;
  Tally ours_tally;
  Tally reference_tally;
  // Both readers run in each round, so a slow spell of the machine tends to touch both. The
  // tallies are overwritten each time, so the check below sees the last round's.
  for (int round = 0; round < rounds; ++round) {
    ours.push_back(seconds_of(read_with_records, text, ours_tally));
    reference.push_back(seconds_of(read_with_nlohmann, text, reference_tally));
  }
  // The entry count is checked as well, because two readers that both found nothing would agree.
  if (!(ours_tally == reference_tally) || ours_tally.entries != entry_count) {
    std::fprintf(stderr, "the two readers disagree\n");
    return 1;
  }
  const double ours_median = median(ours);
  const double reference_median = median(reference);
  std::printf("filelist.json: %zu entries, %.1f MiB\n", entry_count,
              static_cast<double>(text.size()) / 1048576.0);
  std::printf("records reader : %8.2f ms (median of %d)\n", ours_median * 1e3, rounds);
  std::printf("nlohmann::json : %8.2f ms (median of %d)\n", reference_median * 1e3, rounds);
  std::printf("ratio nlohmann/records: %.2f (above 1 means ours is faster)\n",
              reference_median / ours_median);
  lk::bench::print_machine_info();
  return 0;
}
