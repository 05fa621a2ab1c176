/*
 * Follows a request from raw path to served file in two stages. asset_lookup_key turns the request
 * text into a table key, and serve_asset looks for a file under that key, trying other names
 * before it falls back to the entry document. The first table pins the text rules alone; the
 * second runs whole requests against the embedded fixtures and compares path, type and body with
 * the files on disk.
 */
#include "context/asset_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lk::context {
namespace {

// Binary mode keeps line endings as stored, since the result is compared byte for byte. A file
// that does not open reads as an empty string.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(LK_FIXTURES_DIR) / "context/assets" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct KeyCase {
  const char* name;
  const char* request;
  const char* key;
};

class LookupKey : public testing::TestWithParam<KeyCase> {};

TEST_P(LookupKey, NormalisesTheRequestPath) {
  EXPECT_EQ(asset_lookup_key(GetParam().request), GetParam().key);
}

// The rows also fix the order of the rules. One trailing slash goes before escapes are decoded:
// "%2F" has none to drop, so it becomes "/" and not "/index.html". Runs of separators in front of
// a name shrink to one, yet "/docs//" keeps the slash left after the drop. Bytes that are not
// valid UTF-8 turn into U+FFFD (EF BF BD); the overlong slash C0 AF gives two of them and never a
// separator.
INSTANTIATE_TEST_SUITE_P(
    Rules, LookupKey,
    testing::Values(KeyCase{"root", "/", "/index.html"}, KeyCase{"empty", "", "/index.html"},
                    KeyCase{"plain", "/app.js", "/app.js"},
                    KeyCase{"one_trailing_slash_dropped", "/docs/", "/docs"},
                    KeyCase{"only_one_trailing_slash_dropped", "/docs//", "/docs/"},
                    KeyCase{"no_leading_slash", "vexa/close.svg", "/vexa/close.svg"},
                    KeyCase{"encoded_separator", "/vexa%2Fclose.svg", "/vexa/close.svg"},
                    KeyCase{"encoded_space", "/with%20space.txt", "/with space.txt"},
                    KeyCase{"lower_case_hex", "/vexa%2fclose.svg", "/vexa/close.svg"},
                    KeyCase{"backslash", "/vexa\\close.svg", "/vexa/close.svg"},
                    KeyCase{"encoded_backslash", "/vexa%5Cclose.svg", "/vexa/close.svg"},
                    KeyCase{"repeated_separators", "//vexa///close.svg", "/vexa/close.svg"},
                    KeyCase{"broken_escape_kept", "/a%zzb%4", "/a%zzb%4"},
                    KeyCase{"invalid_utf8_replaced", "/%FFx", "/\xEF\xBF\xBDx"},
                    KeyCase{"truncated_utf8_replaced", "/%C3", "/\xEF\xBF\xBD"},
                    KeyCase{"overlong_utf8_replaced", "/%C0%AF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},
                    KeyCase{"valid_utf8_kept", "/%C3%A9", "/\xC3\xA9"},
                    KeyCase{"encoded_slash_only", "%2F", "/"}),
    [](const testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

// served_path is the path of the file finally chosen, which may differ from both the request and
// its key.
struct ServeCase {
  const char* name;
  const char* request;
  const char* served_path;
  const char* content_type;
};

class Serve : public testing::TestWithParam<ServeCase> {};

TEST_P(Serve, AnswersTheRightFileWithItsType) {
  AssetSet assets(embedded_assets());
  Result<ServedAsset> served = serve_asset(assets, GetParam().request);
  ASSERT_TRUE(served) << served.error().message();
  EXPECT_EQ(served->path, GetParam().served_path);
  EXPECT_EQ(served->content_type, GetParam().content_type);
  // Dropping the leading slash turns the served path into the fixture's relative name:
  // "/docs/index.html" is compared with "docs/index.html" under the assets folder.
  EXPECT_EQ(*served->body, fixture(std::string(GetParam().served_path).substr(1)));
}

// The rows show the fallbacks: "/about" has no file of that name and gets "/about.html", "/docs"
// gets "/docs/index.html", and a path that matches nothing gets "/index.html" as a success, not an
// error. The type of "/vexa/picture.bin" comes from its content, since the suffix says nothing
// about PNG.
INSTANTIATE_TEST_SUITE_P(
    Table, Serve,
    testing::Values(ServeCase{"root", "/", "/index.html", "text/html"},
                    ServeCase{"script", "/app.js", "/app.js", "text/javascript"},
                    ServeCase{"style", "/style.css", "/style.css", "text/css"},
                    ServeCase{"svg", "/vexa/close.svg", "/vexa/close.svg", "image/svg+xml"},
                    ServeCase{"svg_trailing_slash", "/vexa/close.svg/", "/vexa/close.svg", "image/svg+xml"},
                    ServeCase{"encoded_separator", "/vexa%2Fclose.svg", "/vexa/close.svg", "image/svg+xml"},
                    ServeCase{"png_by_content", "/hero.png", "/hero.png", "image/png"},
                    ServeCase{"png_whatever_the_name", "/vexa/picture.bin", "/vexa/picture.bin", "image/png"},
                    ServeCase{"html_suffix_added", "/about", "/about.html", "text/html"},
                    ServeCase{"folder_index", "/docs", "/docs/index.html", "text/html"},
                    ServeCase{"folder_index_trailing_slash", "/docs/", "/docs/index.html", "text/html"},
                    ServeCase{"folder_index_two_trailing_slashes", "/docs//", "/docs/index.html",
                              "text/html"},
                    ServeCase{"folder_index_backslash", "\\docs\\", "/docs/index.html", "text/html"},
                    ServeCase{"unknown_path_gets_entry", "/no/such/file", "/index.html", "text/html"},
                    ServeCase{"dot_dot_cannot_escape", "/../../etc/passwd", "/index.html", "text/html"},
                    ServeCase{"empty_file", "/empty.txt", "/empty.txt", "text/plain"},
                    ServeCase{"space_in_name", "/with%20space.txt", "/with space.txt", "text/plain"}),
    [](const testing::TestParamInfo<ServeCase>& row) { return std::string(row.param.name); });

// With no entry document the last fallback has nothing to give, so an unknown path becomes an
// error. The parameter rows run in the suite "Table/Serve", apart from this plain test.
TEST(Serve, FailsWithoutAnEntryDocument) {
  static const unsigned char script[] = {'1'};
  static const EmbeddedAsset records[] = {{"/app.js", script, 1, 1, Encoding::Identity}};
  Result<ServedAsset> served = serve_asset(AssetSet(records), "/missing");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error().message(), "the page has no index.html");
}

}  // namespace
}  // namespace lk::context
