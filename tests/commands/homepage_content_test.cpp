/*
 * Checks how the homepage answer is put together from the project, banner, menu and post replies
 * of an API, using a local HTTP server that also records what was asked. A gather call looks up
 * the project first, since its id goes into the later requests for banners, menus and the three
 * post lists. Failures come back in the error field of the content, next to whatever was still
 * collected. The later tests cover the pure helpers for links, JSON fields, menus, game ids and
 * the API address without a server.
 */
#include "commands/homepage_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "auth/last_provider.h"
#include "json/reader.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "records/json_form.h"
#include "state/create_app_state.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace lk::homepage {
namespace {

namespace fs = std::filesystem;

// The two origins whose links may be moved from one site to the other; hosts outside this pair are
// left as they are.
const SiteOrigins kSites{"https://www.example", "https://portal.example"};

// A missing fixture becomes an empty body, so it shows up as a failed expectation about the
// content and not as a file error.
std::string fixture(const std::string& name) {
  return platform::read_file(fs::path(LK_FIXTURES_DIR) / "commands" / "homepage" / name).value_or("");
}

test::Route json_route(std::string body) {
  test::Route route;
  route.body = std::move(body);
  route.content_type = "application/json";
  return route;
}

// Each test gets a fresh server with four good replies. A test that needs a failure serves the
// same path again before it calls gather, which replaces the good reply.
class HomepageServerTest : public testing::Test {
 protected:
  // Routes are registered by path alone, and requests that carry a query string still reach them.
  // The 17 in the banner path has to agree with the id in projects.json.
  void SetUp() override {
    server.serve("/api/projects", json_route(fixture("projects.json")));
    server.serve("/api/projects/17/banners", json_route(fixture("banners.json")));
    server.serve("/api/menus/tree", json_route(fixture("menus.json")));
    server.serve("/api/posts", json_route(fixture("posts.json")));
  }

  // Goes straight to gather_homepage_content, so the game id is used as given, without the
  // trimming and lowercasing that the command applies.
  records::HomepageContent gather(std::string_view site, std::string_view game_id = "emberwake") {
    Result<std::shared_ptr<net::HttpClient>> client = make_homepage_client();
    // A non-fatal check, because a fatal gtest assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(client);
    return gather_homepage_content({server.url("/api"), std::string(site), kSites, *client}, game_id);
  }

  // Request targets with their query strings, in the order in which they were recorded. Comparing
  // the whole list also catches extra or repeated requests.
  std::vector<std::string> targets() const {
    std::vector<std::string> seen;
    for (const test::RecordedRequest& request : server.requests())
      seen.push_back(request.target);
    return seen;
  }

  test::HttpServer server;
};

// The three posts of posts.json as a list of `category` under `section`.
std::string expected_posts(const std::string& site, const std::string& category, const std::string& section) {
  // The section has to end in a slash, because the encoded post id is appended directly. For
  // notices on the portal site the first link ends in /community/news/notice/p%2F1.
  const std::string base = site + "/projects/emberwake" + section;
  return R"([{"id":"p/1","title":"First","summary":"Body","category":")" + category +
         R"(","publishedAt":"2026-12-01T10:00:00Z","url":")" + base +
         R"(p%2F1","thumbnail":"https://cdn.example/t1.png"},)"
         R"({"id":"2","title":"Untitled","summary":null,"category":")" +
         category + R"(","publishedAt":"2026-12-02","url":")" + base +
         R"(2","thumbnail":null},)"
         R"({"id":"3","title":"","summary":"s","category":")" +
         category + R"(","publishedAt":"","url":")" + base + R"(3","thumbnail":null}])";
}

TEST_F(HomepageServerTest, WholeAnswerFromRecordedReplies) {
  const std::string site = "https://portal.example";
  const std::string expected =
      R"({"projectId":17,"projectSlug":"emberwake","homepageUrl":"https://portal.example/projects/emberwake",)"
      R"("banners":[)"
      R"({"bannerId":"9","projectId":17,"title":null,"imageUrl":"https://cdn.example/b0.png",)"
      R"("clickUrl":"https://portal.example/news/1","sortOrder":0},)"
      R"({"bannerId":"b2","projectId":null,"title":null,"imageUrl":"https://cdn.example/b2.png",)"
      R"("clickUrl":null,"sortOrder":2},)"
      R"({"bannerId":"b3","projectId":null,"title":"Third","imageUrl":"https://cdn.example/b3.png",)"
      R"("clickUrl":"https://portal.example/events/3","sortOrder":3},)"
      R"({"bannerId":"lookalike","projectId":null,"title":null,"imageUrl":"http://cdn.example/l.png",)"
      R"("clickUrl":"https://www.example.evil.test/x","sortOrder":4}],)"
      R"("notices":)" +
      expected_posts(site, "notice", "/community/news/notice/") + R"(,"updates":)" +
      expected_posts(site, "updates", "/community/news/updates/") + R"(,"championships":)" +
      expected_posts(site, "championship", "/community/championship/notice/") + R"(,"error":null})";
  EXPECT_EQ(records::to_json(gather(site)), expected);
  // The order matters: the project id must be known before the other five requests can be built.
  // Notices and championships are asked for by the menu id found in the tree, updates by category
  // tag.
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "/api/projects?pageSize=10",
                           "/api/projects/17/banners?isActive=1",
                           "/api/menus/tree?projectId=17",
                           "/api/posts?projectId=17&pageSize=4&menuId=m-notice",
                           "/api/posts?projectId=17&pageSize=4&categoryTag=UPDATES",
                           "/api/posts?projectId=17&pageSize=4&menuId=m-champ",
                       }));
  for (const test::RecordedRequest& request : server.requests()) {
    EXPECT_EQ(request.header("User-Agent"), "LKLauncher/1.0");
  }
}

// A failed banner request must not end the gathering: the status goes into the error text, the
// banner list stays empty and the posts are still fetched.
TEST_F(HomepageServerTest, BannerFailureIsRecordedAndThePostsStillCome) {
  test::Route failing = json_route("{}");
  failing.status = 500;
  server.serve("/api/projects/17/banners", failing);
  const records::HomepageContent content = gather("https://www.example");
  ASSERT_TRUE(content.error);
  EXPECT_NE(content.error->find("500"), std::string::npos) << *content.error;
  EXPECT_TRUE(content.banners.empty());
  // These sizes are checked without stopping the test, yet the access to notices[0] below depends
  // on the first of them holding.
  EXPECT_EQ(content.notices.size(), 3u);
  EXPECT_EQ(content.championships.size(), 3u);
  EXPECT_EQ(content.notices[0].url, "https://www.example/projects/emberwake/community/news/notice/p%2F1");
}

// Without a readable menu tree there are no menu ids, so the lists fall back to category tags. The
// answer carries no error, because nothing that the caller sees is lost.
TEST_F(HomepageServerTest, MenuTreeFailureAsksEveryListByTag) {
  server.serve("/api/menus/tree", json_route("not json"));
  const records::HomepageContent content = gather("https://www.example");
  EXPECT_EQ(content.error, std::nullopt);
  const std::vector<std::string> seen = targets();
  // Has to stop the test on a mismatch, since the entries at index 3 and 5 are read next. Six
  // requests also show that the broken tree was not asked for again.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[3], "/api/posts?projectId=17&pageSize=4&categoryTag=NOTICE");
  EXPECT_EQ(seen[5], "/api/posts?projectId=17&pageSize=4&categoryTag=CHAMPIONSHIP");
}

struct ProjectsCase {
  std::string reply;
  std::optional<std::string> error;  // none: project 17 is found
};

// The project list may sit under data.items, data, items or at the top level, and an id may be
// text such as "+17". A data key that is present but null still hides the items beside it, so that
// row finds no project. A matching name with id -5 gets a different message from a name that is
// absent.
TEST_F(HomepageServerTest, ProjectRepliesOfEveryShape) {
  const ProjectsCase cases[] = {
      {R"({"data":{"items":[{"name":"emberwake","id":17}]}})", std::nullopt},
      {R"({"data":[{"name":"emberwake","id":17}]})", std::nullopt},
      {R"({"items":[{"name":"emberwake","id":17}]})", std::nullopt},
      {R"([{"projectName":"emberwake","projectId":"+17"}])", std::nullopt},
      {R"({"data":null,"items":[{"name":"emberwake","id":17}]})", "project not found: emberwake"},
      {R"([{"name":"emberwake","projectId":-5}])", "project id not found: emberwake"},
  };
  for (const ProjectsCase& c : cases) {
    // Replaces the project reply for this round; the banner, menu and post replies from SetUp stay
    // in place, so a found project can still be completed.
    server.serve("/api/projects", json_route(c.reply));
    const records::HomepageContent content = gather("https://www.example");
    EXPECT_EQ(content.error, c.error) << c.reply;
    EXPECT_EQ(content.project_id, c.error ? std::nullopt : std::optional<std::uint64_t>(17)) << c.reply;
    // Without a project id there is nothing to ask posts for, so the lists must stay empty.
    if (c.error) {
      EXPECT_TRUE(content.notices.empty());
    }
  }
}

TEST_F(HomepageServerTest, GameIdIsOneEncodedPathSegmentInEveryAddress) {
  // A game id with path and query characters must not reach another page
  // of the site.
  const std::string game_id = "a b/../x?y#z";
  // Space, slash, question mark and hash are encoded while dots stay: "b/../x" becomes
  // "b%2F..%2Fx", a single segment that cannot climb to a parent folder.
  const std::string segment = "a%20b%2F..%2Fx%3Fy%23z";
  // The name here is the raw game id, since the lookup compares unencoded text; encoding belongs
  // to the addresses alone.
  server.serve("/api/projects", json_route(R"([{"name":"a b/../x?y#z","id":17}])"));
  const records::HomepageContent content = gather("https://www.example", game_id);
  EXPECT_EQ(content.error, std::nullopt);
  EXPECT_EQ(content.homepage_url, "https://www.example/projects/" + segment);
  ASSERT_EQ(content.notices.size(), 3u);
  EXPECT_EQ(content.notices[0].url,
            "https://www.example/projects/" + segment + "/community/news/notice/p%2F1");
  ASSERT_EQ(content.championships.size(), 3u);
  EXPECT_EQ(content.championships[2].url,
            "https://www.example/projects/" + segment + "/community/championship/notice/3");
}

TEST_F(HomepageServerTest, OversizedReplyIsAFailureNotAMemoryHog) {
  // A valid reply that names the project, padded past the 4 MiB cap.
  server.serve("/api/projects",
               json_route(R"([{"name":"emberwake","id":17})" + std::string(5 * 1024 * 1024, ' ') + "]"));
  const records::HomepageContent content = gather("https://www.example");
  ASSERT_TRUE(content.error);
  // The body is well-formed and names emberwake, so a missing id shows that the reply was dropped
  // for its size and not for its content.
  EXPECT_EQ(content.project_id, std::nullopt);
}

// Uses port 1 on the local host, where normally nothing listens, so the connection fails quickly.
// The transport failure is returned inside the content and the caller needs no separate error
// path.
TEST_F(HomepageServerTest, UnreachableApiGivesTheErrorInTheAnswer) {
  Result<std::shared_ptr<net::HttpClient>> client = make_homepage_client();
  ASSERT_TRUE(client);
  const records::HomepageContent content = gather_homepage_content(
      {"http://127.0.0.1:1/api", "https://www.example", kSites, *client}, "emberwake");
  ASSERT_TRUE(content.error);
  EXPECT_EQ(content.project_id, std::nullopt);
}

// Runs the full command with an AppState: it normalizes the game id, reads the API address and
// picks the site from the stored provider. The first call has no provider file and uses the www
// site, the second finds one and uses the portal.
TEST_F(HomepageServerTest, CommandChoosesTheSiteOfTheLastProvider) {
  test::TempDir dir;
  ASSERT_TRUE(platform::set_environment("XDG_DATA_HOME", dir.path().string()));
  // Set in the process environment, because the reader given to the config below reports nothing
  // as set. The two extra slashes must be cut before paths are appended.
  ASSERT_TRUE(platform::set_environment("LARKMOOR_API_BASE_URL", server.url("/api") + "//"));
  ConfigSources sources;
  sources.environment = [](std::string_view) { return std::optional<std::string>(); };
  sources.roaming_app_data = dir.path();
  sources.servers = {"https://cdn.example", "https://www.example", "https://portal.example"};
  Result<std::unique_ptr<AppState>> state = create_app_state(sources);
  ASSERT_TRUE(state);

  Result<records::HomepageContent> signed_out = fetch_homepage_content(**state, "  EmberWake ");
  ASSERT_TRUE(signed_out);
  EXPECT_EQ(signed_out->homepage_url, "https://www.example/projects/emberwake");

  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it. Case and outer spaces of the provider must not matter.
  std::ofstream(last_provider_path((*state)->config)) << R"({"provider": " QUENBY "})";
  // An empty game id stands for the default, emberwake.
  Result<records::HomepageContent> portal = fetch_homepage_content(**state, "");
  ASSERT_TRUE(portal);
  EXPECT_EQ(portal->homepage_url, "https://portal.example/projects/emberwake");
  EXPECT_EQ(portal->error, std::nullopt);
  // The process environment outlives this test, so the address of this server has to be removed
  // again.
  ASSERT_TRUE(platform::unset_environment("LARKMOOR_API_BASE_URL"));
}

struct RebaseCase {
  std::string link;
  std::string rebased;
};

TEST(RebaseSiteUrlTest, MovesOnlyPathsAndKnownOrigins) {
  const RebaseCase cases[] = {
      {"  /a/b?c  ", "https://portal.example/a/b?c"},
      {"https://www.example/x", "https://portal.example/x"},
      {"http://www.example", "https://portal.example"},
      {"https://portal.example/y", "https://portal.example/y"},
      {"https://www.example.evil.test/z", "https://www.example.evil.test/z"},
      {"https://www.examplez/z", "https://www.examplez/z"},
      {"https://elsewhere.test/q", "https://elsewhere.test/q"},
      {" \t ", ""},
  };
  for (const RebaseCase& c : cases)
    EXPECT_EQ(rebase_site_url(c.link, "https://portal.example", kSites), c.rebased);
}

// Text that does not parse becomes a default value, so a typo in a test document appears as a
// missing key.
json::Value parse(std::string_view text) {
  return json::parse(text).value_or(json::Value());
}

// Keys are tried in the order given and unusable values are skipped. For a, e, c the null and the
// fraction 1.5 are passed over and 12 is returned as text. Numeric text may carry a sign but no
// leading space, so " 7" is refused. The largest unsigned 64-bit number is valid for the unsigned
// reader and out of range for the signed one.
TEST(JsonFirstTest, TakesTheFirstUsableKey) {
  const json::Value item = parse(
      R"({"a":null,"b":"text","c":12,"d":-3,"e":1.5,"f":"+42","g":"-42","h":" 7","i":true,"j":"18446744073709551615"})");
  EXPECT_EQ(json_first_text(item, {"a", "e", "c"}), "12");
  EXPECT_EQ(json_first_text(item, {"d"}), "-3");
  EXPECT_EQ(json_first_text(item, {"i", "b"}), "text");
  EXPECT_EQ(json_first_i64(item, {"b", "e", "g"}), -42);
  EXPECT_EQ(json_first_i64(item, {"h", "i"}), std::nullopt);
  EXPECT_EQ(json_first_u64(item, {"d", "g", "f"}), 42u);
  EXPECT_EQ(json_first_u64(item, {"j"}), 18446744073709551615u);
  EXPECT_EQ(json_first_i64(item, {"j"}), std::nullopt);
  EXPECT_EQ(json_first_text(parse("[1]"), {"0"}), std::nullopt);
}

TEST(FindMenuIdTest, PrefersTheFirstMenuThatIsOn) {
  const auto menu_id = [](std::string_view tree) {
    std::optional<json::Value> menu = find_menu_id(json_items(parse(tree)), "/community/news/notice");
    return menu ? json_first_text(*menu, {"menuId"}) : std::optional<std::string>("<none>");
  };
  EXPECT_EQ(menu_id(R"([{"path":"/community/news/notice","menuId":"a","isActive":0},
                        {"path":"/community/news/notice","menuId":"b"}])"),
            "b");
  EXPECT_EQ(menu_id(R"([{"path":"/community/news/notice","menuId":"a","isActive":"0"},
                        {"path":"/community/news/notice","menuId":"b","is_active":0}])"),
            "a");
  // The search goes down into children and ignores letter case, but a path with a leading space
  // does not match.
  EXPECT_EQ(menu_id(R"([{"path":"/x","children":[{"path":"/Community/News/Notice","menuId":"c"}]}])"), "c");
  EXPECT_EQ(menu_id(R"([{"path":" /community/news/notice","menuId":"d"}])"), "<none>");
}

TEST(HomepageInputsTest, GameIdAndApiBase) {
  EXPECT_EQ(normalize_game_id("  EMBERWAKE \n"), "emberwake");
  EXPECT_EQ(normalize_game_id(" "), "emberwake");
  // Lowercasing covers letters outside ASCII too, here the accented E.
  EXPECT_EQ(normalize_game_id("\u00c9MBER"), "\u00e9mber");
  // The returned reader holds its own copy of the map, so it stays valid after the argument is
  // gone.
  const auto environment = [](std::map<std::string, std::string, std::less<>> values) -> EnvironmentReader {
    return [values](std::string_view name) -> std::optional<std::string> {
      const auto found = values.find(name);
      return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
  };
  // LARKMOOR_API_BASE_URL is used as it stands apart from trailing slashes, and wins over
  // API_SERVER_URL. The other two sources get "/api" appended, even if the address already ends in
  // it, hence "/api/api". A variable that is set but empty still counts as set and gives an empty
  // address.
  EXPECT_EQ(api_base_url(environment({}), "https://www.example"), "https://www.example/api");
  EXPECT_EQ(api_base_url(environment({{"API_SERVER_URL", "https://api.test/api/"}}), "x"),
            "https://api.test/api/api");
  EXPECT_EQ(
      api_base_url(environment({{"LARKMOOR_API_BASE_URL", "https://l.test/v2//"}, {"API_SERVER_URL", "y"}}),
                   "x"),
      "https://l.test/v2");
  EXPECT_EQ(api_base_url(environment({{"LARKMOOR_API_BASE_URL", ""}}), "x"), "");
}

}  // namespace
}  // namespace lk::homepage
