// Sets or removes environment variables for one test and puts the previous
// values back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"

namespace lk::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // A copy would hold the same saved values and restore them a second time.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    // Newest first, since a variable may be set twice: after "a" and then "b", undoing gives "a"
    // and then the original value.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
      apply(it->first, it->second);
  }

  // Passing std::nullopt removes the variable.
  void set(const std::string& name, const std::optional<std::string>& value) {
    const platform::EnvironmentValue previous = platform::read_environment(name);
    // A variable that was not set is saved as std::nullopt, so restoring removes it again instead
    // of leaving it set but empty.
    m_saved.emplace_back(name, previous.status == platform::EnvironmentStatus::NotSet
                                   ? std::nullopt
                                   : std::optional<std::string>(previous.bytes));
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      EXPECT_TRUE(platform::set_environment(name, *value)) << name;
    } else {
      EXPECT_TRUE(platform::unset_environment(name)) << name;
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace lk::testing
