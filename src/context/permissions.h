// Which of the shell's own services the page may call.
//
// The launcher's own commands are not checked here: they go straight to the
// command dispatcher. The shell's services are granted to the window "main"
// for the embedded page only; the page drives its window through the
// launcher's own `window_control` command, so moving, sizing, hiding or
// closing the window through the shell is refused, and so is opening a local
// path.
#pragma once

#include <string_view>

#include "base/result.h"

namespace lk::context {

enum class Service {
  EventListen,
  EventUnlisten,
  EventEmit,
  WindowReadState,
  WindowToggleMaximize,
  AppInformation,
  DialogMessage,
  DialogOpen,
  DialogSave,
  OpenerOpenUrl,
  OpenerRevealItem,
  OpenerOpenPath,
  WindowMinimize,
  WindowClose,
  WindowHide,
  WindowStartDragging,
  WindowSetSize,
  WindowSetPosition,
};

struct Caller {
  std::string_view window;  // the calling window's label
  bool from_app_origin;     // the call came from the embedded page
};

// Ok when the grant holds `service` for `caller`; for OpenerOpenUrl the
// address must also match "mailto:*", "tel:*", "http://*" or "https://*".
Result<void> check_service_call(Service service, Caller caller, std::string_view address = {});

bool opener_allows_address(std::string_view address);

}  // namespace lk::context
