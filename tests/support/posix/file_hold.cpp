#include "support/file_hold.h"

#include "platform/process.h"

namespace lk::test {
namespace {

bool chattr(const char* flag, const std::filesystem::path& file) {
  Result<platform::ProcessOutcome> run =
      platform::run_process({.program = "chattr", .arguments = {flag, file.string()}});
  return run && run->exit_code == 0;
}

}  // namespace

FileHold::FileHold(std::filesystem::path file) : m_file(std::move(file)), m_held(chattr("+i", m_file)) {}

bool FileHold::release() {
  if (!m_held) return true;
  m_held = !chattr("-i", m_file);
  return !m_held;
}

}  // namespace lk::test
