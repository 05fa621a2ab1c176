/*
 * Sends a request to the system's own box or, in a development build whose script variable is set
 * and not empty, to the scripted answers. In other builds the scripted route is not compiled at
 * all.
 */
#include "platform/message_box/message_box.h"

#include "platform/message_box/system_message_box.h"

#if LK_DEVELOPMENT_BUILD
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/message_box/scripted_message_box.h"
#include "text/path_text.h"
#endif

namespace lk::platform {

MessageBoxAnswer show_message_box(const MessageBoxRequest& request) {
#if LK_DEVELOPMENT_BUILD
  const std::optional<std::string> script_folder = environment_text(kMessageBoxScriptDirVariableForTesting);
  if (script_folder && !script_folder->empty())
    return answer_from_script(text::utf8_to_path(*script_folder), request);
#endif
  return show_system_message_box(request);
}

}  // namespace lk::platform
