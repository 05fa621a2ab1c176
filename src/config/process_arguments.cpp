/*
 * Keeps one argument list behind a mutex. Recording replaces the whole list, and reading returns a
 * copy, so a caller's list is unaffected by a later recording. Before the first recording the list
 * is empty.
 */
#include "config/process_arguments.h"

#include <mutex>

namespace lk {
namespace {

struct Recorded {
  std::mutex lock;
  std::vector<std::string> args;
};

Recorded& recorded() {
  static Recorded* instance = new Recorded();  // never destroyed: read until the process ends
  return *instance;
}

}  // namespace

void record_process_arguments(std::vector<std::string> args) {
  std::lock_guard guard(recorded().lock);
  recorded().args = std::move(args);
}

std::vector<std::string> process_arguments() {
  std::lock_guard guard(recorded().lock);
  return recorded().args;
}

}  // namespace lk
