/*
 * Refuses whatever is not listed: a new Service value stays closed to the page until it is added
 * to the grant. check_service_call tests the service, the window and the origin together, and one
 * message covers all three refusals. The address is looked at only after that, and only for
 * OpenerOpenUrl.
 */
#include "context/permissions.h"

#include <algorithm>
#include <array>
#include <string>

namespace lk::context {
namespace {

constexpr std::array k_granted = {
    Service::EventListen,     Service::EventUnlisten,        Service::EventEmit,
    Service::WindowReadState, Service::WindowToggleMaximize, Service::AppInformation,
    Service::DialogMessage,   Service::DialogOpen,           Service::DialogSave,
    Service::OpenerOpenUrl,   Service::OpenerRevealItem,
};

constexpr std::array<std::string_view, 4> k_opener_patterns = {"mailto:", "tel:", "http://", "https://"};

}  // namespace

bool opener_allows_address(std::string_view address) {
  return std::any_of(k_opener_patterns.begin(), k_opener_patterns.end(),
                     [&](std::string_view prefix) { return address.starts_with(prefix); });
}

Result<void> check_service_call(Service service, Caller caller, std::string_view address) {
  bool granted = std::find(k_granted.begin(), k_granted.end(), service) != k_granted.end();
  if (!granted || caller.window != "main" || !caller.from_app_origin) {
    return Error("not allowed: the page may not call this service from window \"" +
                 std::string(caller.window) + "\"");
  }
  if (service == Service::OpenerOpenUrl && !opener_allows_address(address)) {
    return Error("not allowed to open \"" + std::string(address) + "\"");
  }
  return ok();
}

}  // namespace lk::context
