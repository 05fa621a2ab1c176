/*
 * Draws six characters from 36, about 2.2 billion possible names.
 */
#include "platform/random_name.h"

#include <random>
#include <string_view>

namespace lk::platform {

std::string random_name_suffix() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  // One generator per thread, seeded on first use, so concurrent callers need no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string suffix;
  for (int count = 0; count < 6; ++count)
    suffix += kAlphabet[pick(generator)];
  return suffix;
}

}  // namespace lk::platform
