// The crash-safety test hook of the update copy, compiled into development
// builds only: LK_UPDATE_FAULT_FOR_TESTING makes the N-th file of the copy
// (counted from 1 in the copy's plan) fail or end the process abruptly.
//
//   "error@N"        the copy of file N fails with an I/O error, before anything of it is written
//   "kill@N"         the process dies before file N is begun (while the new
//                    files are written beside their targets)
//   "kill-inside@N"  the process dies while file N is replaced: every new file
//                    is written and flushed beside its target, the files
//                    before N are renamed into place, N is not
//   "kill-undo@N"    the process dies as a roll-back is about to put back the
//                    N-th replaced entry it puts back
//
// Release builds never read the variable.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"

namespace lk::updater {

inline constexpr std::string_view kUpdateFaultVariableForTesting = "LK_UPDATE_FAULT_FOR_TESTING";

// File `number` of the copy begins: the fault the hook asks for there.
Result<void> injected_fault_before_file(std::size_t number);

// File `number` is renamed into place next.
void injected_fault_inside_file(std::size_t number);

// A roll-back puts back a replaced entry next.
void injected_fault_before_put_back();

}  // namespace lk::updater
