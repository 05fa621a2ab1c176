#include "auth/sign_in/web_ticket.h"

#include <string>

#include "text/base64.h"
#include "text/unicode_text.h"

namespace lk::sign_in {
namespace {

bool token_length_fits(const std::string& token) {
  return !token.empty() && token.size() <= kWebAuthTokenMaxLength;
}

bool fields_are_valid(const records::RealWebAuthTicket& ticket) {
  // Sizes count bytes, and the account id's cap applies to the untrimmed text, so surrounding
  // blanks count towards it.
  return ticket.v == 1 && !text::trim_unicode(ticket.account_id).empty() &&
         ticket.account_id.size() <= kWebAuthAccountIdMaxLength && token_length_fits(ticket.token) &&
         token_length_fits(ticket.refresh_token);
}

}  // namespace

Result<records::RealWebAuthTicket> decode_web_auth_ticket(std::string_view code, std::int64_t now) {
  Result<std::vector<std::uint8_t>> bytes =
      text::base64_decode(code, text::Base64Alphabet::url_safe, text::Base64Padding::none);
  if (!bytes) return Error("invalid web auth code encoding");
  const std::string text(bytes->begin(), bytes->end());
  Result<records::RealWebAuthTicket> ticket = records::deserialize_real_web_auth_ticket(text);
  if (!ticket) return Error("invalid web auth code json");
  if (!fields_are_valid(*ticket)) return Error("invalid web auth ticket");
  if (ticket->exp <= now || ticket->exp - now > kWebAuthTicketMaxAheadSeconds)
    return Error("web auth ticket is expired or too long-lived");
  return ticket;
}

}  // namespace lk::sign_in
