// The shapes of the trees the hashing and extraction benchmarks run on: the
// many-file one (2000 files, 1 GiB: a game's many small assets) and the
// large-file one (15 files, 960 MiB: a game's few large data files), or the
// one `--files N --mib N` asks for instead.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lk::bench {

struct TreeShape {
  std::string name;
  std::size_t files;
  std::size_t mib;
};

// Both shapes, or the one of `--files` and `--mib` (either given: the other
// keeps the many-file shape's figure).
std::vector<TreeShape> shapes_from_arguments(int argc, char** argv);

}  // namespace lk::bench
