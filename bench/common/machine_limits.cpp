/*
 * Builds the command lines that spread a list of files over several processes, and measures the
 * hashing speed of one core. Both parallel builders split their files with balanced_groups and
 * turn each group into one Program, run from the tree's root because the file names are relative.
 * They only describe the processes; the caller starts them together, after making the target
 * folders in the case of copies.
 */
#include "common/machine_limits.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace lk::bench {

namespace fs = std::filesystem;

std::vector<std::vector<TreeFile>> balanced_groups(std::vector<TreeFile> files, std::size_t count) {
  // Placing big files first leaves small ones to even out the sums: sizes 5, 4, 3, 3 in two groups
  // become 5+3 and 4+3.
  std::sort(files.begin(), files.end(), [](const TreeFile& a, const TreeFile& b) { return a.size > b.size; });
  std::vector<std::vector<TreeFile>> groups(std::max<std::size_t>(count, 1));
  std::vector<std::uint64_t> weights(groups.size(), 0);
  for (TreeFile& file : files) {
    const auto lightest =
        static_cast<std::size_t>(std::min_element(weights.begin(), weights.end()) - weights.begin());
    weights[lightest] += file.size;
    groups[lightest].push_back(std::move(file));
  }
  // Groups stay empty when there are fewer files than groups. Left in, they would start cp without
  // a source, or openssl dgst without a file, which then reads standard input.
  std::erase_if(groups, [](const std::vector<TreeFile>& group) { return group.empty(); });
  return groups;
}

std::vector<Program> parallel_copy(const fs::path& source, const std::vector<TreeFile>& files,
                                   const fs::path& target, std::size_t count) {
  std::vector<Program> programs;
  for (const std::vector<TreeFile>& group : balanced_groups(files, count)) {
    // With --parents, cp repeats each relative path below the target, so it must run in the source
    // folder. A relative target would be resolved from there too.
    Program copy{.arguments = {"cp", "-r", "--parents", "--"}, .directory = source};
    for (const TreeFile& file : group)
      copy.arguments.push_back(file.relative);
    copy.arguments.push_back(target.string());
    programs.push_back(std::move(copy));
  }
  return programs;
}

void make_folders_of(const std::vector<TreeFile>& files, const fs::path& target) {
  for (const TreeFile& file : files)
    fs::create_directories((target / file.relative).parent_path());
}

std::vector<Program> parallel_openssl_dgst(const fs::path& root, const std::vector<TreeFile>& files,
                                           const fs::path& output_folder, std::size_t count) {
  std::vector<Program> programs;
  for (const std::vector<TreeFile>& group : balanced_groups(files, count)) {
    // The count of programs so far numbers the file, so no two processes write to the same one.
    const fs::path output = output_folder / ("dgst-" + std::to_string(programs.size()) + ".txt");
    Program digest{.arguments = {"openssl", "dgst", "-sha256", "-out", output.string()}, .directory = root};
    for (const TreeFile& file : group)
      digest.arguments.push_back(file.relative);
    programs.push_back(std::move(digest));
  }
  return programs;
}

std::optional<double> sha256_bytes_per_second_per_core() {
  const std::optional<std::string> output = program_output(
      {.arguments = {"openssl", "speed", "-mr", "-seconds", "1", "-bytes", "16384", "-evp", "sha256"},
       .errors_to_output = true});
  if (!output) return std::nullopt;
  // The machine-readable result: "+F:<n>:sha256:<bytes per second>".
  std::istringstream lines(*output);
  for (std::string line; std::getline(lines, line);) {
    // Progress lines share this output because standard error is joined to it. Only one block size
    // is asked for, so the text after the last colon is the whole result; text that is not a
    // number parses as 0 and is passed over.
    if (!line.starts_with("+F:")) continue;
    const std::size_t colon = line.rfind(':');
    const double rate = std::strtod(line.c_str() + colon + 1, nullptr);
    if (rate > 0) return rate;
  }
  return std::nullopt;
}

}  // namespace lk::bench
