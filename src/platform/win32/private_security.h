// The access list of the folders only this user may change (private copies,
// the updater's working folder): full control for this user, SYSTEM and the
// Administrators alone, protected from the parent's entries and inherited by
// everything made inside.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "base/result.h"

namespace lk::platform::win32 {

struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

// The TOKEN_USER (TokenUser) or TOKEN_OWNER (TokenOwner) record of this
// process's token, in a buffer of its own.
Result<std::vector<unsigned char>> process_token_information(TOKEN_INFORMATION_CLASS kind);

Result<SecurityDescriptor> private_folder_security();

}  // namespace lk::platform::win32
