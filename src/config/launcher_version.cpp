// Alone in its file: a program that carries another version links its own
// copy of this file compiled with that version, and the linker then takes
// none from the library (tools/demo-offered-launcher).
#include "config/launcher_version.h"

namespace lk {

std::string_view compiled_launcher_version() {
  return LK_LAUNCHER_VERSION;
}

}  // namespace lk
