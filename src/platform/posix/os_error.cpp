#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace lk::platform {

Error os_error(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns a pointer that may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return Error::from_os(text, code);
}

Error last_os_error() {
  return os_error(errno);
}

}  // namespace lk::platform
