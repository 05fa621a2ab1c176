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

#include <cstddef>
#include <string_view>

#include "base/result.h"

namespace lk::updater {

inline constexpr std::string_view kUpdateFaultVariableForTesting = "LK_UPDATE_FAULT_FOR_TESTING";

// A new file of the copy begins: its number (from 1, counted over the
// whole process), or the fault the hook asks for there.
Result<std::size_t> injected_fault_before_file();

// File `number` has its new content flushed beside it; the rename comes next.
void injected_fault_inside_file(std::size_t number);

}  // namespace lk::updater
