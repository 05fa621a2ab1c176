// The hashing benchmark that the archive and verify benchmarks share: our
// hashing of a tree against one `sha256sum`, N parallel `openssl dgst
// -sha256` and the all-core ideal (one core's `openssl speed` times the
// cores used), in rotated rounds. Prints its figures; false when a step
// fails or the digests disagree with sha256sum's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/trees.h"

namespace lk::bench {

using DigestsByPath = std::map<std::string, std::string>;  // relative path -> hex SHA-256

struct HashingBenchmark {
  std::string title;
  std::filesystem::path root;
  std::vector<TreeFile> files;
  std::filesystem::path scratch;  // an empty folder for the tools' output
  std::size_t threads;            // what ours uses, and the count of openssl processes
  int rounds;
  std::function<std::optional<DigestsByPath>()> ours;
};

bool run_hashing_benchmark(const HashingBenchmark& benchmark);

}  // namespace lk::bench
