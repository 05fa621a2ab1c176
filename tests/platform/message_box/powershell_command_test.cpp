// The command line of a box's PowerShell: fixed switches, then the script as
// base64 of UTF-16LE (the known answers are Python's
// base64.b64encode(script.encode("utf-16-le"))).
#include "platform/message_box/powershell_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk::platform {
namespace {

struct EncodingCase {
  std::string script;
  std::string encoded;
};

class PowerShellArguments : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PowerShellArguments, CarryTheScriptAsBase64OfUtf16) {
  EXPECT_EQ(powershell_arguments(GetParam().script),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-EncodedCommand",
                                      GetParam().encoded}));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PowerShellArguments,
    ::testing::Values(EncodingCase{"exit 0", "ZQB4AGkAdAAgADAA"}, EncodingCase{"", ""},
                      // Two- and three-byte characters, and one above U+FFFF as a surrogate pair.
                      EncodingCase{"$t = \"\xC3\xA9\xE6\xBC\xA2\xE5\xAD\x97\xF0\x9F\x98\x80\"\nexit 1",
                                   "JAB0ACAAPQAgACIA6QAib1dbPdgA3iIACgBlAHgAaQB0ACAAMQA="},
                      // A byte that starts no UTF-8 sequence is U+FFFD.
                      EncodingCase{"a\xFF\x62", "YQD9/2IA"}));

}  // namespace
}  // namespace lk::platform
