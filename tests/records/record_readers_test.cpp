/*
 * Runs tables of JSON texts through the record readers and compares the record written back, or
 * the error text, with an expected string. Each case picks its route: value_outcome parses the
 * text first and reports errors without a position, while text_outcome reads straight from the
 * text and adds line and column. Together the tables fix the rules the records share: object and
 * array forms, required and optional members, repeated and extra keys, and which error comes
 * first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "records/bridge.h"
#include "records/file_list.h"
#include "records/game.h"
#include "records/launcher_settings.h"
#include "records/launcher_update.h"
#include "records/outcome.h"
#include "records/update_payload.h"

namespace lk::records {
namespace {

using testing::ReadCase;
using testing::text_outcome;
using testing::value_outcome;

// Takes a half-open range, as std::begin and std::end give it for the local tables. The
// expectation does not stop the loop, so one run shows all the cases that fail.
void run(const ReadCase* first, const ReadCase* last) {
  for (const ReadCase* c = first; c != last; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->read(c->text), c->expected);
  }
}

// Has two of the three artwork links set and one null, so both forms of an optional member pass
// through the reader.
constexpr const char* game_info_full =
    R"({"gameTitle":"Emberwake","version":"1.2.0","executableName":"Emberwake.exe",)"
    R"("zipFileName":"Emberwake.zip","uncompressedSizeMB":1234,"bannerUrl":"https://b","heroUrl":null,)"
    R"("iconUrl":"https://i"})";

// The size is also accepted under the key ending in "Mb", but both spellings fill the same member.
// Giving both is therefore a duplicate, reported under the main name whichever comes first. A
// parsed value cannot remove this duplicate beforehand, because the two keys differ there.
TEST(GameInfoReadTest, ObjectAndArrayForms) {
  // Shared by the cases that leave out the artwork, in object or array form: absent links are
  // written as null, and the size appears under its main key.
  const std::string written =
      R"({"gameTitle":"t","version":"1","executableName":"e","zipFileName":"z","uncompressedSizeMB":0,)"
      R"("bannerUrl":null,"heroUrl":null,"iconUrl":null})";
  // Has neither braces nor a size, so that each case can add the size in its own spelling or type.
  const std::string base = R"("gameTitle":"t","version":"1","executableName":"e","zipFileName":"z")";
  // An array may end after the five required elements, but four are too few, and the error counts
  // all eight members. Nine elements give different errors on the two routes. The parsed array
  // knows its length and reports 9; the text reader stops after the eighth element and finds more
  // text at column 35, where the ninth begins. In the text case with both size keys, column 113 is
  // the closing quote of the second key.
  const ReadCase cases[] = {
      {"full object", value_outcome<GameInfo>, game_info_full,
       R"({"gameTitle":"Emberwake","version":"1.2.0","executableName":"Emberwake.exe",)"
       R"("zipFileName":"Emberwake.zip","uncompressedSizeMB":1234,"bannerUrl":"https://b","heroUrl":null,)"
       R"("iconUrl":"https://i"})"},
      {"artwork absent", value_outcome<GameInfo>, "{" + base + R"(,"uncompressedSizeMB":0})", written},
      {"alias", value_outcome<GameInfo>, "{" + base + R"(,"uncompressedSizeMb":0})", written},
      {"alias and main key", value_outcome<GameInfo>,
       "{" + base + R"(,"uncompressedSizeMb":1,"uncompressedSizeMB":2})",
       "error: duplicate field `uncompressedSizeMB`"},
      {"alias and main key in a text", text_outcome<GameInfo>,
       "{" + base + R"(,"uncompressedSizeMB":2,"uncompressedSizeMb":1})",
       "error: duplicate field `uncompressedSizeMB` at line 1 column 113"},
      {"size with fraction", value_outcome<GameInfo>, "{" + base + R"(,"uncompressedSizeMB":1234.0})",
       "error: invalid type: floating point `1234.0`, expected u64"},
      {"negative size", value_outcome<GameInfo>, "{" + base + R"(,"uncompressedSizeMB":-1})",
       "error: invalid value: integer `-1`, expected u64"},
      {"size as text", value_outcome<GameInfo>, "{" + base + R"(,"uncompressedSizeMB":"1234"})",
       "error: invalid type: string \"1234\", expected u64"},
      {"title null", value_outcome<GameInfo>, R"({"gameTitle":null})",
       "error: invalid type: null, expected a string"},
      {"first missing in declaration order", value_outcome<GameInfo>,
       R"({"gameTitle":"t","executableName":"e","uncompressedSizeMB":1})", "error: missing field `version`"},
      {"key in other case", value_outcome<GameInfo>, R"({"GameTitle":"t"})",
       "error: missing field `gameTitle`"},
      {"array of five", value_outcome<GameInfo>, R"(["t","1","e","z",0])", written},
      {"array of four", value_outcome<GameInfo>, R"(["t","1","e","z"])",
       "error: invalid length 4, expected struct GameInfo with 8 elements"},
      {"array of nine", value_outcome<GameInfo>, R"(["t","1","e","z",0,null,null,null,null])",
       "error: invalid length 9, expected fewer elements in array"},
      {"array of nine in a text", text_outcome<GameInfo>, R"(["t","1","e","z",0,null,null,null,null])",
       "error: trailing characters at line 1 column 35"},
      {"array element of wrong type", value_outcome<GameInfo>, R"(["t",1])",
       "error: invalid type: integer `1`, expected a string"},
      {"string", value_outcome<GameInfo>, R"("x")",
       "error: invalid type: string \"x\", expected struct GameInfo"},
      {"number", value_outcome<GameInfo>, "5", "error: invalid type: integer `5`, expected struct GameInfo"},
  };
  run(std::begin(cases), std::end(cases));
}

// A map and a record treat repeated keys differently. A repeated game id replaces the earlier
// entry, while a repeated key inside one record is an error. One bad record fails the whole map:
// entry "a" is complete, yet the missing member of "b" is reported at column 82, the closing brace
// of "b".
TEST(InstalledGameInfoReadTest, ReadsFromTheTextOfTheStore) {
  // In {"gameId":"a","gameId":"b"} column 22 is the closing quote of the second key, so the error
  // comes before its value is read, and text cut off at that point gives the same error. With a
  // space and a brace after the key, the position moves on to the brace at column 24. The map of
  // plain values also shows that keys are written in sorted order, whatever order they were read
  // in.
  const ReadCase cases[] = {
      {"extra key is dropped", text_outcome<InstalledGames>,
       R"({"emberwake":{"gameId":"emberwake","installPath":"C:\\G","installedVersion":"1.0.0",)"
       R"("executablePath":"C:\\G\\Emberwake.exe","pinned":true}})",
       R"({"emberwake":{"gameId":"emberwake","installPath":"C:\\G","installedVersion":"1.0.0",)"
       R"("executablePath":"C:\\G\\Emberwake.exe"}})"},
      {"repeated game id keeps the last", text_outcome<InstalledGames>,
       R"({"a":["1","p","v","e"],"a":["2","p","v","e"]})",
       R"({"a":{"gameId":"2","installPath":"p","installedVersion":"v","executablePath":"e"}})"},
      {"missing key fails the whole file", text_outcome<InstalledGames>,
       R"({"a":["1","p","v","e"],"b":{"gameId":"b","installPath":"p","installedVersion":"v"}})",
       "error: missing field `executablePath` at line 1 column 82"},
      {"repeated key inside a record", text_outcome<InstalledGameInfo>, R"({"gameId":"a","gameId":"b"})",
       "error: duplicate field `gameId` at line 1 column 22"},
      {"repeated key before the end of the text", text_outcome<InstalledGameInfo>,
       R"({"gameId":"a","gameId")", "error: duplicate field `gameId` at line 1 column 22"},
      {"repeated key then closing brace", text_outcome<InstalledGameInfo>, R"({"gameId":"a","gameId" })",
       "error: duplicate field `gameId` at line 1 column 24"},
      {"array of three", text_outcome<InstalledGameInfo>, R"(["a","b","c"])",
       "error: invalid length 3, expected struct InstalledGameInfo with 4 elements at line 1 column 13"},
      {"array of five", text_outcome<InstalledGameInfo>, R"(["a","b","c","d","e"])",
       "error: trailing characters at line 1 column 18"},
      {"not a map", text_outcome<InstalledGames>, "[]",
       "error: invalid type: sequence, expected a map at line 1 column 0"},
      {"empty map", text_outcome<InstalledGames>, " {} ", "{}"},
      {"map of plain values", text_outcome<std::map<std::string, std::uint32_t>>, R"({"b":2,"a":1,"b":3})",
       R"({"a":1,"b":3})"},
      {"map value of wrong type", text_outcome<std::map<std::string, std::uint32_t>>, R"({"a":-1})",
       "error: invalid value: integer `-1`, expected u32 at line 1 column 7"},
  };
  run(std::begin(cases), std::end(cases));
}

// An absent "important" becomes false, but an explicit null is refused because the member is a
// boolean and not an optional one. Extra members are skipped with all their nested content, in the
// document and in its entries. Keys are matched with their letter case, so "Files" counts as an
// extra member and "files" is then missing at the closing brace.
TEST(FileListReadTest, DocumentAndEntries) {
  // Positions show how far the reader had come. An object in place of the list is refused at
  // column 9, the colon, before the object is consumed. An entry array of two ends at column 19,
  // its closing bracket, where the required size is found missing. Text cut off inside an entry is
  // reported at its last character, column 21, and an empty text at column 0. A byte-order mark
  // counts as text that starts no value, so it fails at column 1.
  const ReadCase cases[] = {
      {"empty list", text_outcome<FileListManifest>, R"({"files":[]})", R"({"files":[]})"},
      {"unknown members of any kind", text_outcome<FileListManifest>,
       R"({"mtime":{"a":[1,2.5,{"b":null}],"c":"\u00e9"},"files":[{"path":"a","sha256":"b","size":1,"x":[]}],"y":1})",
       R"({"files":[{"path":"a","sha256":"b","size":1,"important":false}]})"},
      {"entries as arrays", text_outcome<FileListManifest>, R"({"files":[["a","b",1],["c","d",2,true]]})",
       R"({"files":[{"path":"a","sha256":"b","size":1,"important":false},)"
       R"({"path":"c","sha256":"d","size":2,"important":true}]})"},
      {"document as array", text_outcome<FileListManifest>, R"([[["a","b",1]]])",
       R"({"files":[{"path":"a","sha256":"b","size":1,"important":false}]})"},
      {"empty array", text_outcome<FileListManifest>, "[]",
       "error: invalid length 0, expected struct FileListManifest with 1 element at line 1 column 2"},
      {"second element", text_outcome<FileListManifest>, "[[],1]",
       "error: trailing characters at line 1 column 5"},
      {"size with fraction", text_outcome<FileListManifest>,
       R"({"files":[{"path":"a","sha256":"b","size":1024.0}]})",
       "error: invalid type: floating point `1024.0`, expected u64 at line 1 column 48"},
      {"negative size", text_outcome<FileListManifest>, R"({"files":[{"path":"a","sha256":"b","size":-1}]})",
       "error: invalid value: integer `-1`, expected u64 at line 1 column 44"},
      {"important null", text_outcome<FileListManifest>,
       R"({"files":[{"path":"a","sha256":"b","size":1,"important":null}]})",
       "error: invalid type: null, expected a boolean at line 1 column 60"},
      {"entry array of two", text_outcome<FileListManifest>, R"({"files":[["a","b"]]})",
       "error: invalid length 2, expected struct ManifestFileEntry with 4 elements at line 1 column 19"},
      {"entry array of five", text_outcome<FileListManifest>, R"({"files":[["a","b",1,true,5]]})",
       "error: trailing characters at line 1 column 27"},
      {"repeated key in an entry", text_outcome<FileListManifest>, R"({"files":[{"path":"a","path":"b"}]})",
       "error: duplicate field `path` at line 1 column 28"},
      {"repeated files", text_outcome<FileListManifest>, R"({"files":[],"files":[]})",
       "error: duplicate field `files` at line 1 column 19"},
      {"missing files", text_outcome<FileListManifest>, R"({"Files":[]})",
       "error: missing field `files` at line 1 column 12"},
      {"missing size", text_outcome<FileListManifest>, R"({"files":[{"path":"a","sha256":"b"}]})",
       "error: missing field `size` at line 1 column 35"},
      {"files not a list", text_outcome<FileListManifest>, R"({"files":{}})",
       "error: invalid type: map, expected a sequence at line 1 column 9"},
      {"text after the document", text_outcome<FileListManifest>, R"({"files":[]} x)",
       "error: trailing characters at line 1 column 14"},
      {"byte-order mark", text_outcome<FileListManifest>, "\xEF\xBB\xBF{\"files\":[]}",
       "error: expected value at line 1 column 1"},
      {"empty text", text_outcome<FileListManifest>, "",
       "error: EOF while parsing a value at line 1 column 0"},
      {"string document", text_outcome<FileListManifest>, R"("files")",
       "error: invalid type: string \"files\", expected struct FileListManifest at line 1 column 7"},
      {"number document", text_outcome<FileListManifest>, "5",
       "error: invalid type: integer `5`, expected struct FileListManifest at line 1 column 1"},
      {"cut inside an entry", text_outcome<FileListManifest>, R"({"files":[{"path":"a")",
       "error: EOF while parsing an object at line 1 column 21"},
  };
  run(std::begin(cases), std::end(cases));
}

// No member has a default here, so a config that lacks one is refused as a whole. Absent members
// are looked for after the present ones have been read, which is why a lone wrong "autoLogin" or a
// limit that is too large gives its own error and not a missing "language".
TEST(LauncherConfigReadTest, EveryKeyIsRequired) {
  // The limit 4294967295 is the largest unsigned 32-bit value; the case with 4294967296 is one
  // more and fails.
  const std::string config =
      R"("language":"en","autoLogin":true,"autoStart":false,"defaultInstallPath":"D:\\Games",)"
      R"("downloadLimitMbps":4294967295,"maxConcurrentDownloads":3,"minimizeToTray":true)";
  // Members are written in declaration order. The first case gives them in another order and with
  // an extra key, and still has to produce exactly this text.
  const std::string written =
      R"({"language":"en","autoLogin":true,"autoStart":false,"defaultInstallPath":"D:\\Games",)"
      R"("downloadLimitMbps":4294967295,"maxConcurrentDownloads":3,"minimizeToTray":true})";
  // The array form gives all seven members by position. Flags must be JSON booleans: neither 1 nor
  // the text "true" is converted. In the text case column 19 is the closing quote of "true".
  const ReadCase cases[] = {
      {"other order and an extra key", text_outcome<LauncherConfig>,
       R"({"minimizeToTray":true,"extra":[1],"language":"en","maxConcurrentDownloads":3,"autoStart":false,)"
       R"("downloadLimitMbps":4294967295,"defaultInstallPath":"D:\\Games","autoLogin":true})",
       written},
      {"array of seven", value_outcome<LauncherConfig>, R"(["en",true,false,"D:\\Games",4294967295,3,true])",
       written},
      {"empty object", text_outcome<LauncherConfig>, "{}",
       "error: missing field `language` at line 1 column 2"},
      {"no maxConcurrentDownloads", value_outcome<LauncherConfig>,
       R"({"language":"ko","autoLogin":true,"autoStart":false,"defaultInstallPath":"",)"
       R"("downloadLimitMbps":0,"minimizeToTray":true})",
       "error: missing field `maxConcurrentDownloads`"},
      {"limit too large", value_outcome<LauncherConfig>, R"({"downloadLimitMbps":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {"autoLogin as number", value_outcome<LauncherConfig>, R"({"autoLogin":1})",
       "error: invalid type: integer `1`, expected a boolean"},
      {"autoLogin as text", text_outcome<LauncherConfig>, R"({"autoLogin":"true"})",
       "error: invalid type: string \"true\", expected a boolean at line 1 column 19"},
      {"written form reads back", text_outcome<LauncherConfig>, written, written},
      {"object form in value", value_outcome<LauncherConfig>, "{" + config + "}", written},
      {"string", value_outcome<LauncherConfig>, R"("ko")",
       "error: invalid type: string \"ko\", expected struct LauncherConfig"},
  };
  run(std::begin(cases), std::end(cases));
}

// The nine members after Version may be absent or null. An array may therefore stop after its
// first element, while an empty one lacks the version, and its error names all ten members.
TEST(LauncherVersionInfoReadTest, OnlyVersionIsRequired) {
  // What a record with just a version writes back: the optional members appear as null and are not
  // left out.
  const std::string only_version =
      R"({"Version":"1.2.3","MinCompatibleVersion":null,"UnzipperVersion":null,"DownloadUrl":null,)"
      R"("Sha256":null,"TargetServer":null,"MigrationInstallerUrl":null,"InstallerSha256":null,)"
      R"("VellumPackageUrl":null,"VellumPackageSha256":null})";
  // Being optional does not loosen the type: "TargetServer":5 is refused at column 31, the number
  // itself. Version must be a string, so null fails, but its content is not judged and two spaces
  // are read and written back unchanged. The lower-case "version" is skipped as an extra key, and
  // the error comes at the closing brace, column 15, when the required one is found missing.
  const ReadCase cases[] = {
      {"only version", text_outcome<LauncherVersionInfo>, R"({"Version":"1.2.3"})", only_version},
      {"unknown keys of any kind", text_outcome<LauncherVersionInfo>,
       R"({"Notes":[1,{"a":[]}],"Version":"1.2.3","Extra":{"b":null}})", only_version},
      {"array of one", text_outcome<LauncherVersionInfo>, R"(["1.2.3"])", only_version},
      {"empty array", text_outcome<LauncherVersionInfo>, "[]",
       "error: invalid length 0, expected struct LauncherVersionInfo with 10 elements at line 1 column 2"},
      {"lower-case key", text_outcome<LauncherVersionInfo>, R"({"version":"1"})",
       "error: missing field `Version` at line 1 column 15"},
      {"unused field of wrong type", text_outcome<LauncherVersionInfo>, R"({"Version":"1","TargetServer":5})",
       "error: invalid type: integer `5`, expected a string at line 1 column 31"},
      {"version null", text_outcome<LauncherVersionInfo>, R"({"Version":null})",
       "error: invalid type: null, expected a string at line 1 column 15"},
      {"version twice", text_outcome<LauncherVersionInfo>, R"({"Version":"1","Version":"2"})",
       "error: duplicate field `Version` at line 1 column 24"},
      {"blank version reads", text_outcome<LauncherVersionInfo>, R"({"Version":"  "})",
       R"({"Version":"  ","MinCompatibleVersion":null,"UnzipperVersion":null,"DownloadUrl":null,)"
       R"("Sha256":null,"TargetServer":null,"MigrationInstallerUrl":null,"InstallerSha256":null,)"
       R"("VellumPackageUrl":null,"VellumPackageSha256":null})"},
  };
  run(std::begin(cases), std::end(cases));
}

// The data member takes any JSON and is written back with its nested content, unlike extra
// members, which are dropped. Object keys inside it come back sorted, so "a" moves ahead of "z".
TEST(BridgeResponseReadTest, DataIsKeptWhole) {
  // The record is one level, the 125 arrays add 125 and the inner object one more: 127 levels,
  // which is still accepted.
  const std::string deep_data = std::string(125, '[') + "{\"u\":1}" + std::string(125, ']');
  // One more array makes 128 levels, which is refused. The text before the data takes 23 columns
  // and the 126 brackets fill columns 24 to 149, so the error falls on column 150, the brace of
  // the inner object.
  const std::string too_deep = std::string(126, '[') + "{\"u\":1}" + std::string(126, ']');
  const ReadCase cases[] = {
      {"only success", text_outcome<BridgeResponse>, R"({"success":true})",
       R"({"success":true,"data":null,"error":null})"},
      {"array of one", text_outcome<BridgeResponse>, "[true]",
       R"({"success":true,"data":null,"error":null})"},
      {"empty array", text_outcome<BridgeResponse>, "[]",
       "error: invalid length 0, expected struct BridgeResponse with 3 elements at line 1 column 2"},
      {"nested data with unknown members", text_outcome<BridgeResponse>,
       R"({"success":true,"data":{"z":{"y":[1,{"x":null}]},"a":-2.5},"error":"e"})",
       R"({"success":true,"data":{"a":-2.5,"z":{"y":[1,{"x":null}]}},"error":"e"})"},
      {"success as text", text_outcome<BridgeResponse>, R"({"success":"true"})",
       "error: invalid type: string \"true\", expected a boolean at line 1 column 17"},
      {"missing success", text_outcome<BridgeResponse>, R"({"data":1})",
       "error: missing field `success` at line 1 column 10"},
      {"second line", text_outcome<BridgeResponse>, "{\"success\":true}\n{\"x\":1}",
       "error: trailing characters at line 2 column 1"},
      {"line break after", text_outcome<BridgeResponse>, "{\"success\":false}\r\n",
       R"({"success":false,"data":null,"error":null})"},
      {"data at the depth limit", text_outcome<BridgeResponse>,
       R"({"success":true,"data":)" + deep_data + "}",
       R"({"success":true,"data":)" + deep_data + R"(,"error":null})"},
      {"data beyond the depth limit", text_outcome<BridgeResponse>,
       R"({"success":true,"data":)" + too_deep + "}", "error: recursion limit exceeded at line 1 column 150"},
  };
  run(std::begin(cases), std::end(cases));
}

// The version is an unsigned 8-bit number, so 256 fails, while the expiry is signed and -5 is read
// without complaint: the reader checks the type and not whether the ticket is still valid.
TEST(RealWebAuthTicketReadTest, FieldsAndRanges) {
  // All five members are required. When v, accountId and refreshToken are absent together, the
  // error names v, the first declared. An array of four is found too short at its closing bracket,
  // column 15.
  const ReadCase cases[] = {
      {"object", text_outcome<RealWebAuthTicket>,
       R"({"v":1,"accountId":"a","token":"t","refreshToken":"r","exp":-5})",
       R"({"v":1,"accountId":"a","token":"t","refreshToken":"r","exp":-5})"},
      {"array", text_outcome<RealWebAuthTicket>, R"([2,"a","t","r",1700000000])",
       R"({"v":2,"accountId":"a","token":"t","refreshToken":"r","exp":1700000000})"},
      {"version beyond u8", text_outcome<RealWebAuthTicket>, R"({"v":256})",
       "error: invalid value: integer `256`, expected u8 at line 1 column 8"},
      {"several missing", text_outcome<RealWebAuthTicket>, R"({"token":"t","exp":1})",
       "error: missing field `v` at line 1 column 21"},
      {"array of four", text_outcome<RealWebAuthTicket>, R"([1,"a","t","r"])",
       "error: invalid length 4, expected struct RealWebAuthTicket with 5 elements at line 1 column 15"},
  };
  run(std::begin(cases), std::end(cases));
}

// Paths are read from JSON strings but have their own wording, "expected path string", where other
// text members say "a string". Null is refused as well, so a path cannot be left open.
TEST(UpdatePayloadReadTest, PathsAndProcessId) {
  // The keys may come in any order and an extra one is dropped, while the written form keeps the
  // order zip, target, pid, restart. The search for absent members follows that order too: with
  // restart and pid given, zip is reported and target is not reached. The process id is unsigned
  // 32-bit, so 4294967296 is one too large. A fifth array element is refused at column 16, where
  // it begins.
  const ReadCase cases[] = {
      {"object in any order", text_outcome<UpdatePayload>,
       R"({"restart":"C:\\L\\lk.exe","pid":42,"zip":"C:\\d\\Launcher.zip","target":"C:\\L","x":{}})",
       R"({"zip":"C:\\d\\Launcher.zip","target":"C:\\L","pid":42,"restart":"C:\\L\\lk.exe"})"},
      {"path of wrong type", text_outcome<UpdatePayload>, R"({"zip":5})",
       "error: invalid type: integer `5`, expected path string at line 1 column 8"},
      {"path null", text_outcome<UpdatePayload>, R"({"zip":null})",
       "error: invalid type: null, expected path string at line 1 column 11"},
      {"pid too large", text_outcome<UpdatePayload>, R"({"pid":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
      {"pid with fraction", text_outcome<UpdatePayload>, R"({"pid":1.5})",
       "error: invalid type: floating point `1.5`, expected u32 at line 1 column 10"},
      {"array of three", text_outcome<UpdatePayload>, R"(["z","t",1])",
       "error: invalid length 3, expected struct UpdatePayload with 4 elements at line 1 column 11"},
      {"array of five", text_outcome<UpdatePayload>, R"(["z","t",1,"r","x"])",
       "error: trailing characters at line 1 column 16"},
      {"missing keys in order", text_outcome<UpdatePayload>, R"({"restart":"r","pid":1})",
       "error: missing field `zip` at line 1 column 23"},
  };
  run(std::begin(cases), std::end(cases));
}

// The digest does not count as a fifth member of the record: the array form still takes four
// elements, and an object without the digest is complete.
TEST(UpdatePayloadReadTest, TheDigestIsReadBesideTheFourFields) {
  // Uses the payload's own deserialize function, where the tables above use the general text
  // reader.
  auto with = deserialize_update_payload(R"({"zip":"z","target":"t","pid":1,"restart":"r","sha256":"ab"})");
  ASSERT_TRUE(with);
  EXPECT_EQ(with->sha256, "ab");
  auto without = deserialize_update_payload(R"(["z","t",1,"r"])");
  ASSERT_TRUE(without);
  // The array has no place for a digest, so the member stays empty while the other four are filled
  // by position.
  EXPECT_FALSE(without->sha256);
  auto not_text = deserialize_update_payload(R"({"zip":"z","target":"t","pid":1,"restart":"r","sha256":5})");
  // A digest of the wrong type does not fail the read, unlike a wrong type in the other four
  // members. The result is the same as for an absent digest, so code that uses the payload has to
  // handle an empty one.
  ASSERT_TRUE(not_text);
  EXPECT_FALSE(not_text->sha256);
}

}  // namespace
}  // namespace lk::records
