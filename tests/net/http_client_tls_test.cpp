// TLS: the peer is always verified, and a redirect never leaves https.
#include <gtest/gtest.h>

#include <string>

#include "net/client_helpers.h"
#include "net/http_client.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"

// The trusted certificate reaches the client through a development-build
// setting, so these tests exist only there.
#if LK_DEVELOPMENT_BUILD

namespace lk::net {
namespace {

// The members are built in the order they are declared, and that order matters: the server takes
// the certificate, and the trusted file is written from the certificate into the folder. A client
// given m_trusted therefore accepts exactly the certificate that this server shows.
class HttpClientTls : public testing::Test {
 protected:
  test::TempDir m_folder;
  test::TestCertificate m_certificate = test::make_test_certificate();
  test::HttpServer m_server{m_certificate};
  std::filesystem::path m_trusted = test::write_certificate_file(m_certificate, m_folder.path());
};

TEST_F(HttpClientTls, TrustsTheServerWhoseCertificateItWasGiven) {
  m_server.serve("/file", {.body = "secret"});
  const auto response =
      make_client({.ca_file_for_testing = m_trusted})->fetch({.url = m_server.url("/file")});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->body, "secret");
}

TEST_F(HttpClientTls, RefusesAnUnknownCertificate) {
  m_server.serve("/file", {.body = "secret"});
  // A freshly made certificate that the server does not use, written under its own name beside the
  // trusted one.
  const auto other =
      test::write_certificate_file(test::make_test_certificate(), m_folder.path(), "other.pem");
  // The first settings name no certificate file, the second name the wrong one. Both must end in
  // the same error.
  for (const auto& settings : {ClientSettings{}, ClientSettings{.ca_file_for_testing = other}}) {
    const auto response = make_client(settings)->fetch({.url = m_server.url("/file")});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().message(), "certificate verification failed") << response.error().chain();
  }
  // Verification fails during the handshake, before the client has sent any request, so the server
  // has nothing to record.
  EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(HttpClientTls, RefusesARedirectFromHttpsToHttp) {
  test::HttpServer plain;
  plain.serve("/file", {.body = "downgraded"});
  for (const auto& location :
       {plain.url("/file"), "HTTP://127.0.0.1:" + std::to_string(plain.port()) + "/file"}) {
    m_server.serve("/moved", {.redirect_to = location});
    const auto response =
        make_client({.ca_file_for_testing = m_trusted})->fetch({.url = m_server.url("/moved")});
    ASSERT_FALSE(response) << location;
    EXPECT_EQ(response.error().message(), "redirect from https to http refused");
  }
  // The refusal has to come before the plain server is contacted, not after its answer has been
  // read.
  EXPECT_TRUE(plain.requests().empty());
}

// A chain that starts on http may move up to https but not back down.
TEST_F(HttpClientTls, RefusesAChainThatFallsBackFromHttpsToHttp) {
  test::HttpServer plain;
  plain.serve("/start", {.redirect_to = m_server.url("/moved")});
  plain.serve("/file", {.body = "downgraded"});
  m_server.serve("/moved", {.redirect_to = plain.url("/file")});
  const auto response = make_client({.ca_file_for_testing = m_trusted})->fetch({.url = plain.url("/start")});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "redirect from https to http refused");
  // The step up from http to https was followed, so the error comes from the step back down.
  EXPECT_EQ(m_server.requests_for("/moved").size(), 1U);
  EXPECT_TRUE(plain.requests_for("/file").empty());
}

TEST_F(HttpClientTls, FollowsARedirectThatStaysOnHttps) {
  // A relative target keeps the scheme of the address that sent it, here https.
  m_server.serve("/moved", {.redirect_to = "/file"});
  m_server.serve("/file", {.body = "secret"});
  const auto response =
      make_client({.ca_file_for_testing = m_trusted})->fetch({.url = m_server.url("/moved")});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->body, "secret");
}

}  // namespace
}  // namespace lk::net

#endif  // LK_DEVELOPMENT_BUILD
