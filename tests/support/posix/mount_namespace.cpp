#include "support/mount_namespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lk::test {

namespace {

constexpr int kCannotMount = 120;

int mount_and_run(const TestMount& mount, const std::function<int()>& body) {
  if (::unshare(CLONE_NEWNS) != 0) return kCannotMount;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotMount;
  const int mounted = mount.source.empty()
                          ? ::mount("tmpfs", mount.point.c_str(), "tmpfs", 0, nullptr)
                          : ::mount(mount.source.c_str(), mount.point.c_str(), nullptr, MS_BIND, nullptr);
  if (mounted != 0) return kCannotMount;
  return body();
}

}  // namespace

std::optional<int> run_with_mount(const TestMount& mount, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) ::_exit(mount_and_run(mount, body));
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == kCannotMount) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace lk::test
