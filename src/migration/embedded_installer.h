// The new launcher's installer that ships beside the migration program: where
// it is found, and the checked copy that alone is ever started.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace lk::migration {

// The one entry with the extension "exe" (any letter case) in ".migration",
// else in "migration", of the install folder. Two or more in one folder fail
// with "multiple embedded migration installers found"; none in either with
// "embedded .migration installer folder is missing"; a folder that cannot be
// listed with the system's text.
Result<std::filesystem::path> find_embedded_installer(const std::filesystem::path& install_folder);

// True when the text after the name's last dot is "exe" in any letter case;
// a name whose only dot is its first character has no extension.
bool has_exe_extension(std::string_view file_name);

// True when `actual_hex` (lower case) is the digest that the build setting
// names: 64 hexadecimal digits in either case, white space around them
// ignored.
bool installer_digest_matches(std::string_view actual_hex, std::string_view expected_setting);

// Copies the installer into a fresh folder of its own in `temp_folder` under
// `copy_name`, computing its SHA-256 over the bytes as they are written, and
// answers the copy once its digest is the one the build setting names. The
// copy is made before the digest is known, so what is started later is
// exactly what was checked, whatever happens to the original meanwhile.
//
// Fails, in this order, with the system's text when the installer's size
// cannot be read, "embedded installer is empty" for 0 bytes, "migration
// bootstrap was built without MIGRATION_INSTALLER_SHA256" when the setting
// is empty (nothing is copied then), the system's text when the copy fails,
// and "embedded installer SHA-256 mismatch" (the copy is removed again).
Result<std::filesystem::path> verify_installer_sha256(const std::filesystem::path& installer,
                                                      std::string_view expected_setting,
                                                      const std::filesystem::path& temp_folder,
                                                      std::string_view copy_name);

}  // namespace lk::migration
