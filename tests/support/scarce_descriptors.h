// A process with only a few descriptors left, for the tests of what runs
// short of them (POSIX only): the soft limit is lowered just above the
// descriptors open now, and every free one below it is taken but `left`.
// Both are undone when the object goes.
#pragma once

#ifndef _WIN32

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lk::test {

class ScarceDescriptors {
 public:
  explicit ScarceDescriptors(std::size_t left) {
    m_lowered = ::getrlimit(RLIMIT_NOFILE, &m_before) == 0;
    int highest = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    rlimit lowered = m_before;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 64);
    m_lowered = m_lowered && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    for (int copy = ::dup(0); copy >= 0; copy = ::dup(0))
      m_taken.push_back(copy);
    for (std::size_t i = 0; i < left && !m_taken.empty(); ++i) {
      ::close(m_taken.back());
      m_taken.pop_back();
    }
  }
  ScarceDescriptors(const ScarceDescriptors&) = delete;
  ScarceDescriptors& operator=(const ScarceDescriptors&) = delete;
  ~ScarceDescriptors() {
    for (int descriptor : m_taken)
      ::close(descriptor);
    if (m_lowered) ::setrlimit(RLIMIT_NOFILE, &m_before);
  }

  // Whether the limit could be lowered (the test means nothing otherwise).
  bool lowered() const { return m_lowered; }

 private:
  rlimit m_before{};
  bool m_lowered = false;
  std::vector<int> m_taken;
};

}  // namespace lk::test

#endif
