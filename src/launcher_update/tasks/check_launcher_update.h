// "check_launcher_update": asks the launcher's content delivery network for
// the newest launcher version and answers whether an update is needed, can be
// applied in place, and where its package and digest are. It never fails:
// every problem with the network or the document becomes networkError.
#pragma once

#include <string_view>

#include "launcher_update/launcher_update_service.h"
#include "records/launcher_update.h"

namespace lk {

// One GET of the version document (60-second deadline, no retry) unless the
// launcher is not an installed build, which answers with nothing but the
// local version. The version document is fetched over https only (in
// development builds also http to this machine); another address answers
// networkError without a request. An answer that offers an update is
// remembered by the service for "apply_launcher_update".
records::LauncherUpdateCheckResult check_launcher_update(const LauncherUpdateService& service);

// The answer when the document was not fetched or is not usable: the local
// version and networkError, nothing else.
records::LauncherUpdateCheckResult network_error_check_result(std::string_view local_version);

}  // namespace lk
