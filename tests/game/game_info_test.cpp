/*
 * Serves game information documents from a local HTTP server and checks what the request makes of
 * them: the parsed record, the error text for each step that can fail, the size cap, the address
 * that is asked for and the debug log lines. Most tests go through fetch(), which sets the route
 * and then sends one request with a service aimed at the server. Tests that need an unusual mode
 * or base address build the service from a changed configuration instead. Expected records are
 * compared as JSON text, so key order and explicit nulls count as well.
 */
#include "game/game_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"
#include "records/game.h"
#include "support/game_test_home.h"
#include "support/http_server.h"

namespace lk {
namespace {

// Where a service with the home's default configuration looks for the document; the mode is the
// segment before the file name.
const std::string kPath = "/ewake/game/emberwake/live/gameinfo.json";

struct DocumentCase {
  std::string name;
  std::string document;
  // For a failing row only a part of the message has to match.
  std::string expected_json;  // the GameInfo's JSON, or the error text when `fails`
  bool fails = false;
};

class GameInfoTest : public testing::Test {
 protected:
  // The route has to be in place before the request goes out, as the request is made and answered
  // within this call. It is taken by value so that the const rows of a table can be passed again
  // and again.
  Result<records::GameInfo> fetch(test::Route route, const std::string& path = kPath) {
    server.serve(path, std::move(route));
    return request_game_info(home.service(server.origin()));
  }

  test::GameTestHome home;
  test::HttpServer server;
};

// Both spellings of a key are read, and the output uses the current one. Where a row has gameTitle
// "New" and game_title "Old", "New" wins; for the size, uncompressed_size_mb 7 beats the alias
// uncompressedSizeMb 5. An array is read by position, and the addresses it leaves out become null.
TEST_F(GameInfoTest, ReadsCurrentAndOlderKeys) {
  const std::vector<DocumentCase> cases = {
      {"current keys",
       R"({"gameTitle":"Emberwake","version":"1.2.0","executableName":"Emberwake.exe","zipFileName":"Game.zip",)"
       R"("uncompressedSizeMB":300,"bannerUrl":"https://b","heroUrl":null})",
       R"({"gameTitle":"Emberwake","version":"1.2.0","executableName":"Emberwake.exe","zipFileName":"Game.zip",)"
       R"("uncompressedSizeMB":300,"bannerUrl":"https://b","heroUrl":null,"iconUrl":null})"},
      {"older keys only",
       R"({"game_title":"Old","version":"1.0.0","executable_name":"Old.exe","zip_file_name":"Old.zip",)"
       R"("uncompressed_size_mb":12})",
       R"({"gameTitle":"Old","version":"1.0.0","executableName":"Old.exe","zipFileName":"Old.zip",)"
       R"("uncompressedSizeMB":12,"bannerUrl":null,"heroUrl":null,"iconUrl":null})"},
      {"current key wins over the older one",
       R"({"gameTitle":"New","game_title":"Old","version":"1","executableName":"a","zipFileName":"b",)"
       R"("uncompressedSizeMB":1})",
       R"({"gameTitle":"New","version":"1","executableName":"a","zipFileName":"b","uncompressedSizeMB":1,)"
       R"("bannerUrl":null,"heroUrl":null,"iconUrl":null})"},
      {"older size replaces the alias",
       R"({"gameTitle":"t","version":"1","executableName":"a","zipFileName":"b","uncompressedSizeMb":5,)"
       R"("uncompressed_size_mb":7})",
       R"({"gameTitle":"t","version":"1","executableName":"a","zipFileName":"b","uncompressedSizeMB":7,)"
       R"("bannerUrl":null,"heroUrl":null,"iconUrl":null})"},
      {"array form", R"(["t","1.0.0","a.exe","b.zip",3])",
       R"({"gameTitle":"t","version":"1.0.0","executableName":"a.exe","zipFileName":"b.zip",)"
       R"("uncompressedSizeMB":3,"bannerUrl":null,"heroUrl":null,"iconUrl":null})"},
      {"missing version",
       R"({"gameTitle":"t","executableName":"a","zipFileName":"b","uncompressedSizeMB":1})",
       "missing field `version`", true},
      {"a number", "5", "struct GameInfo", true},
  };
  for (const DocumentCase& row : cases) {
    Result<records::GameInfo> info = fetch({.body = row.document});
    if (row.fails) {
      ASSERT_FALSE(info) << row.name;
      // Looks for the text anywhere in the message, since the decoder may put more around it.
      EXPECT_NE(info.error().message().find(row.expected_json), std::string::npos)
          << row.name << ": " << info.error().message();
    } else {
      // Asserted, not just expected: the record is dereferenced on the next line.
      ASSERT_TRUE(info) << row.name << ": " << info.error().chain();
      EXPECT_EQ(records::game_info_to_json(*info), row.expected_json) << row.name;
    }
  }
}

// The top message names the step that failed: no answer at all is a fetch failure, an error status
// a request failure, and a body that cannot be parsed a decoding failure. A body cut off after 10
// bytes counts as the last, although its status was fine.
TEST_F(GameInfoTest, FailureTextsByStep) {
  // The route is a designated initialiser per row, so a row states just what differs from an
  // ordinary answer.
  struct FailureCase {
    std::string name;
    test::Route route;
    std::string text;
  };
  const std::vector<FailureCase> cases = {
      {"error status", {.body = "{}", .status = 404}, "game info request failed"},
      {"server error", {.body = "{}", .status = 503}, "game info request failed"},
      {"no answer", {.hang_up = true}, "failed to fetch game info"},
      {"not JSON", {.body = "<html>"}, "failed to decode game info"},
      {"body cut short",
       {.body = R"({"gameTitle":"Emberwake","version":"1.0.0"})", .truncate_after = 10},
       "failed to decode game info"},
  };
  for (const FailureCase& row : cases) {
    Result<records::GameInfo> info = fetch(row.route);
    ASSERT_FALSE(info) << row.name;
    EXPECT_EQ(info.error().message(), row.text) << row.name;
  }
  Result<records::GameInfo> unrouted = request_game_info(home.service(server.origin()));
  EXPECT_FALSE(unrouted);
}

// A valid document padded past 4 MiB is refused before it is read whole;
// one just under the cap is read.
TEST_F(GameInfoTest, TheBodyIsCappedAtFourMebibytes) {
  const std::string document =
      R"({"gameTitle":"t","version":"1","executableName":"a","zipFileName":"b","uncompressedSizeMB":1})";
  const std::size_t cap = 4u * 1024u * 1024u;
  // Blanks after a JSON value are allowed, so the padding keeps the document valid while bringing
  // it to exactly 4194304 bytes. One more blank makes it too large, and nothing but the length can
  // then be the reason for the refusal.
  const std::string fits = document + std::string(cap - document.size(), ' ');
  EXPECT_TRUE(fetch({.body = fits}));
  Result<records::GameInfo> too_large = fetch({.body = fits + " "});
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message(), "failed to decode game info");
  // The top message is the same as for malformed JSON; only the cause tells the two apart.
  EXPECT_EQ(too_large.error().cause()->message(), "the game information is larger than 4194304 bytes");
}

// The blank becomes %20 and the question mark %3F. Left as it is, the question mark would start a
// query and cut the path short, and the request would miss the route served here.
TEST_F(GameInfoTest, ModeIsEncodedAsOnePathSegment) {
  AppConfig config = home.config(server.origin());
  config.mode = "re view?x";
  // The array form is simply the shortest valid document.
  server.serve("/ewake/game/emberwake/re%20view%3Fx/gameinfo.json", {.body = "[\"t\",\"1\",\"a\",\"b\",1]"});
  Result<GameService> service = new_game_service(config);
  ASSERT_TRUE(service);
  EXPECT_TRUE(request_game_info(*service));
}

// Building the service succeeds with an ftp base; the address is refused when the request is made.
// The empty request list shows that the refusal comes before anything reaches the server.
TEST_F(GameInfoTest, OnlyWebAddressesAreReached) {
  AppConfig config = home.config(server.origin());
  config.game_cdn_base = "ftp://127.0.0.1/ewake/game/emberwake/";
  Result<GameService> service = new_game_service(config);
  ASSERT_TRUE(service);
  Result<records::GameInfo> info = request_game_info(*service);
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().message(), "failed to fetch game info");
  // Guards the dereference below, as an error without a cause gives a null pointer.
  ASSERT_NE(info.error().cause(), nullptr);
  EXPECT_EQ(info.error().cause()->message(), "game content address must use https");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(GameInfoTest, LogsTheKeysInByteOrder) {
  // Has to come before the fetch, whose log lines are what the test reads.
  home.enable_debug_log();
  ASSERT_TRUE(fetch({.body = R"({"zipFileName":"b","version":"1","gameTitle":"t","executableName":"a",)"
                             R"("uncompressedSizeMB":1,"iconUrl":null,"heroUrl":null,"bannerUrl":null})"}));
  // The body lists its keys in another order, so the sorted line cannot come from copying it. Keys
  // whose value is null are listed too.
  const std::string log = home.debug_log_text();
  EXPECT_NE(log.find("[game.fetch_info.response] keys=bannerUrl,executableName,gameTitle,heroUrl,iconUrl,"
                     "uncompressedSizeMB,version,zipFileName\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[game.fetch_info.success] title=t, version=1\n"), std::string::npos) << log;
  // This one-element array lacks the required fields and fails, yet its key line is logged: the
  // line does not depend on the document decoding.
  EXPECT_FALSE(fetch({.body = "[1]"}));
  EXPECT_NE(home.debug_log_text().find("[game.fetch_info.response] keys=non-object\n"), std::string::npos);
}

// Byte order puts capitals first, so b, a, B comes out as B,a,b. An empty object gives an empty
// text, which keeps it distinct from values that have no keys at all.
TEST(DescribeJsonKeysTest, ObjectsOtherValuesAndEmpty) {
  EXPECT_EQ(describe_json_keys(json::parse(R"({"b":1,"a":2,"B":3})").value()), "B,a,b");
  EXPECT_EQ(describe_json_keys(json::parse("{}").value()), "");
  EXPECT_EQ(describe_json_keys(json::parse("[1,2]").value()), "non-object");
  EXPECT_EQ(describe_json_keys(json::parse("null").value()), "non-object");
}

}  // namespace
}  // namespace lk
