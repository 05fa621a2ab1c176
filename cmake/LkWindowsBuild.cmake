# What the Windows build compiles: the folders whose modules have their
# Windows side (win32/ sources) so far. lk_add_subdirectories() skips every
# other folder when building for Windows; a folder is added here once all
# the modules it holds, and those they depend on, build for Windows.
set(LK_WINDOWS_FOLDERS
  src/archive
  src/auth
  src/base
  src/config
  src/crypto
  src/debug_log
  src/game
  src/json
  src/migration
  src/net
  src/patch
  src/platform
  src/process
  src/records
  src/shell
  src/stores
  src/text
  src/uninstaller
  src/updater
  src/bin/archthaw
  src/bin/purgewell
  src/bin/selfrenew
  src/bin/shiftover
  tests/archive
  tests/base
  tests/config
  tests/crypto
  tests/debug_log
  tests/json
  tests/net
  tests/patch
  tests/platform
  tests/process
  tests/records
  tests/stores
  tests/support
  tests/text
  tests/uninstaller
  tests/updater)

include(LkWindowsDependencies)
