/*
 * Picks the benchmark's tree shapes from the command line: both defaults, or a single one once a
 * size or count is given.
 */
#include "common/shapes.h"

#include <cstdlib>
#include <string_view>

namespace lk::bench {

std::vector<TreeShape> shapes_from_arguments(int argc, char** argv) {
  TreeShape many{"many files", 2000, 1024};
  const TreeShape large{"large files", 15, 960};
  bool asked = false;
  // Options come in name and value pairs; a last name without a value is ignored, as are other
  // options.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const auto value = static_cast<std::size_t>(std::strtoull(argv[i + 1], nullptr, 10));
    if (option == "--files") many.files = value;
    if (option == "--mib") many.mib = value;
    asked = asked || option == "--files" || option == "--mib";
  }
  if (!asked) return {many, large};
  many.name = std::to_string(many.files) + " files";
  return {many};
}

}  // namespace lk::bench
