#include "auth/sign_in/web_ticket.h"

#include <gtest/gtest.h>

#include "text/base64.h"

namespace lk::sign_in {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;

std::string code_of(std::string_view json) {
  return text::base64_encode(json, text::Base64Alphabet::url_safe, text::Base64Padding::none);
}

// Puts account and v into the JSON without escaping, so v given as "1" in quotes produces a string
// where a number is expected.
std::string ticket_json(std::string_view account, std::size_t token_size, std::size_t refresh_size,
                        std::int64_t exp, std::string_view v = "1") {
  return R"({"v":)" + std::string(v) + R"(,"accountId":")" + std::string(account) + R"(","token":")" +
         std::string(token_size, 't') + R"(","refreshToken":")" + std::string(refresh_size, 'r') +
         R"(","exp":)" + std::to_string(exp) + "}";
}

// The "ok " prefix keeps an account id from passing for an error text, and spaces inside the id
// stay visible.
std::string outcome(std::string_view code) {
  Result<records::RealWebAuthTicket> ticket = decode_web_auth_ticket(code, kNow);
  return ticket ? "ok " + ticket->account_id : ticket.error().message();
}

TEST(WebTicketTest, EncodingJsonFieldsAndTimeWindow) {
  const std::string good = ticket_json("acc-1", 8, 8, kNow + 60);
  struct Row {
    std::string code;
    std::string expected;
  };
  // Limits are probed on both sides: exp may be 120 seconds ahead but not 121, and must be later
  // than kNow. Account length includes outer spaces, so 127 letters plus two spaces make 129 and
  // fail, although the trimmed text would fit in 128.
  const Row rows[] = {
      {code_of(good), "ok acc-1"},
      {code_of(good) + "=", "invalid web auth code encoding"},
      {"ab+c", "invalid web auth code encoding"},
      {"ab/c", "invalid web auth code encoding"},
      {"abcde", "invalid web auth code encoding"},
      {"", "invalid web auth code json"},
      {code_of(ticket_json("a", 1, 1, kNow + 1, "2")), "invalid web auth ticket"},
      {code_of(ticket_json("a", 1, 1, kNow + 1, "256")), "invalid web auth code json"},
      {code_of(ticket_json("a", 1, 1, kNow + 1, "\"1\"")), "invalid web auth code json"},
      {code_of(R"({"v":1,"accountId":"a","token":"t","refreshToken":"r"})"), "invalid web auth code json"},
      {code_of(R"({"v":1,"accountId":"a","token":"t","refreshToken":"r","exp":)" + std::to_string(kNow + 5) +
               R"(,"extra":[1]})"),
       "ok a"},
      {code_of("[1,\"arr\",\"t\",\"r\"," + std::to_string(kNow + 5) + "]"), "ok arr"},
      {code_of(ticket_json("   ", 1, 1, kNow + 1)), "invalid web auth ticket"},
      {code_of(ticket_json(std::string(128, 'a'), 1, 1, kNow + 1)), "ok " + std::string(128, 'a')},
      {code_of(ticket_json(" " + std::string(127, 'a') + " ", 1, 1, kNow + 1)), "invalid web auth ticket"},
      {code_of(ticket_json(" spaced ", 1, 1, kNow + 1)), "ok  spaced "},
      {code_of(ticket_json("a", 4096, 4096, kNow + 1)), "ok a"},
      {code_of(ticket_json("a", 0, 1, kNow + 1)), "invalid web auth ticket"},
      {code_of(ticket_json("a", 1, 4097, kNow + 1)), "invalid web auth ticket"},
      {code_of(ticket_json("a", 1, 1, kNow)), "web auth ticket is expired or too long-lived"},
      {code_of(ticket_json("a", 1, 1, kNow + 120)), "ok a"},
      {code_of(ticket_json("a", 1, 1, kNow + 121)), "web auth ticket is expired or too long-lived"},
      {code_of(ticket_json("a", 1, 1, -1)), "web auth ticket is expired or too long-lived"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(outcome(row.code), row.expected) << row.code.substr(0, 80);
}

}  // namespace
}  // namespace lk::sign_in
