# What the Windows build compiles: the folders whose modules have their
# Windows side (win32/ sources) so far. lk_add_subdirectories() skips every
# other folder when building for Windows; a folder is added here once all
# the modules it holds, and those they depend on, build for Windows.
set(LK_WINDOWS_FOLDERS
  src/archive
  src/base
  src/crypto
  src/json
  src/net
  src/platform
  src/records
  src/text
  tests/archive
  tests/base
  tests/crypto
  tests/json
  tests/net
  tests/platform
  tests/records
  tests/support
  tests/text)

include(LkWindowsDependencies)
