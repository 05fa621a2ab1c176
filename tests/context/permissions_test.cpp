/*
 * Tests which services the page may call and which addresses it may have opened.
 * check_service_call decides from the service, the caller and, for opening a URL, the address;
 * opener_allows_address gives the address rule by itself. One table varies the service with a
 * fixed caller and address, another varies the address, and a plain test varies the caller, so a
 * failing row points to a single cause.
 */
#include "context/permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace lk::context {
namespace {

// The caller that is granted: the window label "main" and a flag saying that the embedded page is
// calling. Either one alone is not enough.
constexpr Caller k_page{"main", true};

struct ServiceCase {
  const char* name;
  Service service;
  bool allowed;
};

class ServiceGrant : public testing::TestWithParam<ServiceCase> {};

// The same address goes with each service. It is one the opener accepts, so the open_url row tests
// the grant and not the pattern.
TEST_P(ServiceGrant, FollowsTheGrantForTheMainWindow) {
  EXPECT_EQ(static_cast<bool>(check_service_call(GetParam().service, k_page, "https://example.com/")),
            GetParam().allowed);
}

// The first eleven services are granted and the last seven refused. Neighbours can differ: the
// page may toggle maximize but not minimize or close, and may reveal an item but not open a path.
// A change to the grant needs its row changed here.
INSTANTIATE_TEST_SUITE_P(Grant, ServiceGrant,
                         testing::Values(ServiceCase{"listen", Service::EventListen, true},
                                         ServiceCase{"unlisten", Service::EventUnlisten, true},
                                         ServiceCase{"emit", Service::EventEmit, true},
                                         ServiceCase{"read_window_state", Service::WindowReadState, true},
                                         ServiceCase{"toggle_maximize", Service::WindowToggleMaximize, true},
                                         ServiceCase{"app_information", Service::AppInformation, true},
                                         ServiceCase{"message_dialog", Service::DialogMessage, true},
                                         ServiceCase{"open_dialog", Service::DialogOpen, true},
                                         ServiceCase{"save_dialog", Service::DialogSave, true},
                                         ServiceCase{"open_url", Service::OpenerOpenUrl, true},
                                         ServiceCase{"reveal_item", Service::OpenerRevealItem, true},
                                         ServiceCase{"open_path", Service::OpenerOpenPath, false},
                                         ServiceCase{"minimize", Service::WindowMinimize, false},
                                         ServiceCase{"close", Service::WindowClose, false},
                                         ServiceCase{"hide", Service::WindowHide, false},
                                         ServiceCase{"start_dragging", Service::WindowStartDragging, false},
                                         ServiceCase{"set_size", Service::WindowSetSize, false},
                                         ServiceCase{"set_position", Service::WindowSetPosition, false}),
                         [](const testing::TestParamInfo<ServiceCase>& row) {
                           return std::string(row.param.name);
                         });

// Each refused caller differs from k_page in one field, so both conditions are shown to count.
// EventListen is a granted service and needs no address, which leaves the caller as the only
// reason to refuse.
TEST(ServiceGrant, OnlyTheEmbeddedPageInTheMainWindowIsGranted) {
  EXPECT_FALSE(check_service_call(Service::EventListen, Caller{"main", false}));
  EXPECT_FALSE(check_service_call(Service::EventListen, Caller{"other", true}));
  EXPECT_TRUE(check_service_call(Service::EventListen, k_page));
}

struct AddressCase {
  const char* address;
  bool allowed;
};

class OpenerAddress : public testing::TestWithParam<AddressCase> {};

// Asks the matcher directly and then through the service check, so the check cannot skip the
// address rule or apply a different one.
TEST_P(OpenerAddress, MatchesThePatterns) {
  EXPECT_EQ(opener_allows_address(GetParam().address), GetParam().allowed);
  EXPECT_EQ(static_cast<bool>(check_service_call(Service::OpenerOpenUrl, k_page, GetParam().address)),
            GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, OpenerAddress,
    testing::Values(AddressCase{"https://example.com/a?b", true}, AddressCase{"http://example.com", true},
                    AddressCase{"mailto:a@b.c", true}, AddressCase{"tel:+100", true},
                    AddressCase{"file:///etc/passwd", false}, AddressCase{"javascript:alert(1)", false},
                    AddressCase{"ftp://example.com", false}, AddressCase{"", false},
                    AddressCase{" https://example.com", false}, AddressCase{"httpsx://example.com", false}));

}  // namespace
}  // namespace lk::context
