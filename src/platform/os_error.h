// The Error of a failed operating-system call: "<system message> (os error N)".
#pragma once

#include "base/error.h"

namespace lk::platform {

// The error for an errno value (POSIX) or a GetLastError code (Windows).
Error os_error(int code);

// os_error() of the calling thread's last error (errno on POSIX).
Error last_os_error();

}  // namespace lk::platform
