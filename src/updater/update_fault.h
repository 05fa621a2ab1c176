// The crash-safety test hook of the update copy, compiled into development
// builds only: LK_UPDATE_FAULT_FOR_TESTING makes the N-th file of the copy
// (counted from 1) fail or end the process abruptly.
//
//   "error@N"        the copy of file N fails with an I/O error, before anything of it is written
//   "kill@N"         the process dies before file N is begun (between two files)
//   "kill-inside@N"  the process dies while file N is replaced: its new content
//                    is written and flushed beside it, the rename not yet done
//
// Release builds never read the variable.
#pragma once

#include <string_view>

#include "base/result.h"

namespace lk::updater {

inline constexpr std::string_view kUpdateFaultVariableForTesting = "LK_UPDATE_FAULT_FOR_TESTING";

enum class FaultPlace {
  before_file,  // a new file of the copy begins; counts the files
  inside_file,  // the current file's content is flushed, the rename comes next
};

// Success, unless the hook asks for a fault at this place.
Result<void> injected_update_fault(FaultPlace place);

}  // namespace lk::updater
