#include "support/temp_dir.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/tree_removal.h"
#include "text/path_text.h"

namespace lk::test {

namespace fs = std::filesystem;

// A random name, made only when nothing has it yet (create_directory fails
// on an existing entry), readable by this user alone.
TempDir::TempDir() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("lk-test-" + std::to_string(random()) + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      fs::permissions(candidate, fs::perms::owner_all, error);
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh folder could be made under " + text::path_to_utf8(base));
}

// The folder's own tree removal, which never follows a link a test made
// out of the folder.
TempDir::~TempDir() {
  (void)platform::remove_tree(m_path);
}

}  // namespace lk::test
