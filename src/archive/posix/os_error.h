// The Error of the last failed system call of this thread.
#pragma once

#include <cerrno>
#include <cstring>

#include "base/error.h"

namespace lk::archive {

inline Error last_os_error() {
  int code = errno;
  return Error::from_os(std::strerror(code), code);
}

}  // namespace lk::archive
