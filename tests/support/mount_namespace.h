// Mounts for the tests, made in a child process with a mount namespace of
// its own, so that nothing a test mounts is ever seen outside it, and
// everything is unmounted when the child ends. Linux only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace lk::test {

struct TestMount {
  std::filesystem::path point;
  // Bind-mounted on `point`; empty: a fresh tmpfs there.
  std::filesystem::path source;
};

// Runs `body` in a child process in which `mount` is made first, and answers
// its exit code; nullopt when this run may not mount (that needs
// CAP_SYS_ADMIN in a mount namespace of its own).
std::optional<int> run_with_mount(const TestMount& mount, const std::function<int()>& body);

}  // namespace lk::test
