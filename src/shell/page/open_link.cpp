/*
 * Checks the page's address against the opener permission of the main window before the host opens
 * it, and passes either step's error on.
 */
#include "shell/page/open_link.h"

#include "context/permissions.h"

namespace lk::shell::page {

Result<std::string> open_link_for_page(Host& host, std::string_view url) {
  if (Result<void> allowed =
          context::check_service_call(context::Service::OpenerOpenUrl, {"main", true}, url);
      !allowed)
    return allowed.error();
  if (Result<void> opened = host.open_url(url); !opened) return opened.error();
  return std::string("null");
}

}  // namespace lk::shell::page
