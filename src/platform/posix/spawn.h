// Starting a program with fork and exec, the pieces that process.cpp builds on.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/result.h"
#include "platform/posix/unique_fd.h"
#include "platform/process.h"

namespace lk::platform::posix {

// The parent's ends of the child's standard streams; invalid where the
// stream is not a pipe.
struct ChildPipes {
  UniqueFd input;
  UniqueFd output;
  UniqueFd error;
};

struct SpawnedChild {
  pid_t pid = -1;
  bool own_session = false;
  ChildPipes pipes;
};

// Starts the child and waits only until exec has succeeded or failed; a
// failed exec (or a missing program) is the system's error.
Result<SpawnedChild> spawn_child(const ProcessOptions& options);

// Starts the child in a new session through an intermediate process that
// exits at once, so nobody needs to reap it. Answers the child's pid.
Result<pid_t> spawn_detached(const ProcessOptions& options);

}  // namespace lk::platform::posix
