/*
 * Times our hashing, one sha256sum and parallel openssl processes over the same files, and sets
 * them against a computed all-core ideal. The timed steps also leave their digests in two maps
 * shared through captures, which are compared once the rounds are over. A failed step or speed
 * measurement ends the run before any figures are printed.
 */
#include "common/hashing_rounds.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/machine_limits.h"
#include "common/programs.h"
#include "common/rounds.h"
#include "support/machine_info.h"

namespace lk::bench {
namespace {

// relative path -> digest from sha256sum's "<digest>  <path>" lines.
DigestsByPath read_sha256sum(const std::string& output) {
  DigestsByPath digests;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The digest takes characters 0 to 63 and two separator characters follow, so the path starts
    // at 66; a line without a path is skipped.
    if (line.size() > 66) digests[line.substr(66)] = line.substr(0, 64);
  }
  return digests;
}

}  // namespace

bool run_hashing_benchmark(const HashingBenchmark& benchmark) {
  const std::uint64_t bytes = total_bytes(benchmark.files);
  // The best of several measurements is kept. A failed one counts as 0, so the run stops only when
  // none succeeds.
  double core_rate = 0;
  for (int i = 0; i < benchmark.rounds; ++i)
    core_rate = std::max(core_rate, sha256_bytes_per_second_per_core().value_or(0));
  if (core_rate <= 0) {
    std::fprintf(stderr, "openssl speed failed\n");
    return false;
  }
  // For example, 16 GB at 2 GB/s per core on 8 threads gives 16 / (2 x 8) = 1 second.
  const double ideal = static_cast<double>(bytes) / (core_rate * static_cast<double>(benchmark.threads));

  // Running in the root with relative names makes the printed paths match the keys of our digests;
  // "--" keeps a name that starts with a dash from being read as an option.
  Program sha256sum{.arguments = {"sha256sum", "--"}, .directory = benchmark.root};
  for (const TreeFile& file : benchmark.files)
    sha256sum.arguments.push_back(file.relative);
  const std::vector<Program> dgst =
      parallel_openssl_dgst(benchmark.root, benchmark.files, benchmark.scratch, benchmark.threads);
  DigestsByPath our_digests;
  DigestsByPath reference_digests;
  const std::string parallel = std::to_string(benchmark.threads) + " x openssl dgst -sha256";
  const std::vector<TimedStep> steps = {
      {"ours",
       [&] {
         std::optional<DigestsByPath> digests = benchmark.ours();
         // Moving the map out leaves the optional engaged, so has_value() still reports success.
         // Each round replaces the previous digests.
         if (digests) our_digests = std::move(*digests);
         return digests.has_value();
       }},
      {"sha256sum (one process)",
       [&] {
         std::optional<std::string> output = program_output(sha256sum);
         if (output) reference_digests = read_sha256sum(*output);
         return output.has_value();
       }},
      {parallel, [&] { return run_programs(dgst); }},
  };
  const std::optional<std::vector<StepTimes>> times = run_rotated(steps, benchmark.rounds, [] {});
  if (!times) return false;
  // The size check matters because two maps that lack the same files, or are both empty, would
  // compare equal.
  const bool same = our_digests == reference_digests && our_digests.size() == benchmark.files.size();

  const std::vector<StepTimes>& t = *times;
  std::printf("\n%s: %zu files, %.0f MiB, %zu threads, %d rounds (order rotated, sync before each step)\n",
              benchmark.title.c_str(), benchmark.files.size(), mib(bytes), benchmark.threads,
              benchmark.rounds);
  print_machine_info();
  std::printf("  all-core ideal: %zu cores x %.2f GB/s (openssl speed -evp sha256, best of %d) = %.3f s\n",
              benchmark.threads, core_rate / 1e9, benchmark.rounds, ideal);
  print_times(t);
  print_ratio("speed-up over sha256sum", t[1], t[0], "today's ratio");
  // The ideal is a single figure, so it serves as both minimum and median. The ratio is ideal over
  // ours: 1.0 s against 1.25 s gives 0.80.
  print_ratio("share of the all-core ideal (ideal/ours)", ideal, ideal, t[0].min(), t[0].median(),
              "goal: at least 0.80");
  std::printf("  processor time: ours %.3f s, openssl %.3f s, the ideal %.3f s\n", t[0].median_cpu(),
              t[2].median_cpu(), ideal * static_cast<double>(benchmark.threads));
  print_ratio("ours / " + parallel, t[0], t[2], "the machine's tools at once");
  std::printf("  digests: %s\n", same ? "same as sha256sum's" : "DIFFER from sha256sum's");
  return same;
}

}  // namespace lk::bench
