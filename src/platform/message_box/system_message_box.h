// The box as the operating system shows it (a GTK dialog on Linux, the
// request's PowerShell script on Windows), one implementation per system.
#pragma once

#include "platform/message_box/message_box.h"

namespace lk::platform {

MessageBoxAnswer show_system_message_box(const MessageBoxRequest& request);

}  // namespace lk::platform
