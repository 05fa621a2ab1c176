# What the Windows build compiles: the folders whose modules have their
# Windows side (win32/ sources) so far. lk_add_subdirectories() skips every
# other folder when building for Windows; a folder is added here once all
# the modules it holds, and those they depend on, build for Windows.
set(LK_WINDOWS_FOLDERS
  src/app
  src/archive
  src/auth
  src/base
  src/commands
  src/config
  src/context
  src/crypto
  src/debug_log
  src/dispatch
  src/game
  src/json
  src/launcher_update
  src/net
  src/platform
  src/process
  src/records
  src/shell
  src/shell/win32
  src/state
  src/stores
  src/text
  tests/archive
  tests/auth
  tests/base
  tests/config
  tests/context
  tests/crypto
  tests/debug_log
  tests/dispatch
  tests/json
  tests/launcher_update
  tests/net
  tests/platform
  tests/process
  tests/records
  tests/shell
  tests/shell/win32
  tests/state
  tests/stores
  tests/support
  tests/text
  tests/windows_programs)

include(LkWindowsDependencies)
