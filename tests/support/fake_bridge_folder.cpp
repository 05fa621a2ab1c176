/*
 * Builds a temp folder around a copy of the fake bridge, writes the scenario that program answers
 * from and reads back the log it appends to. The two sides share only files in that folder, so a
 * scenario must be set before the start it is to steer. starts() reads the log afresh on each
 * call.
 */
#include "support/fake_bridge_folder.h"

#include <fstream>
#include <iterator>

#include "json/reader.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;

std::string text_member(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member != nullptr && member->as_string() != nullptr ? *member->as_string() : "";
}

}  // namespace

std::string BridgeStart::action() const {
  Result<json::Value> request = json::parse(input);
  return request ? text_member(*request, "action") : "";
}

FakeBridgeFolder::FakeBridgeFolder() {
  fs::copy_file(LK_FAKE_BRIDGE, program());
  std::ofstream(library()) << "stand-in for the login SDK library";
  // The bridge exits with 70 when its scenario does not parse, so a valid one is there from the
  // beginning; with "{}" a start writes nothing and exits 0.
  set_scenario("{}");
}

fs::path FakeBridgeFolder::program() const {
  return m_folder.path() / LK_FAKE_BRIDGE_NAME;
}

fs::path FakeBridgeFolder::library() const {
  return m_folder.path() / "VantorSDK.dll";
}

void FakeBridgeFolder::set_scenario(std::string_view json) const {
  std::ofstream(m_folder.path() / "bridge-scenario.json", std::ios::binary | std::ios::trunc) << json;
}

std::vector<BridgeStart> FakeBridgeFolder::starts() const {
  std::vector<BridgeStart> found;
  std::ifstream log(m_folder.path() / "bridge-requests.jsonl", std::ios::binary);
  for (std::string line; std::getline(log, line);) {
    Result<json::Value> entry = json::parse(line);
    if (!entry) continue;
    BridgeStart start;
    start.input = text_member(*entry, "input");
    // The bridge logs null when MODE is unset, which leaves mode without a value; a MODE set to
    // nothing gives an empty string.
    if (const json::Value* mode = entry->find("mode"); mode != nullptr && mode->as_string() != nullptr)
      start.mode = *mode->as_string();
    if (const json::Value* pid = entry->find("pid"); pid != nullptr && pid->as_u64())
      start.pid = static_cast<std::uint32_t>(*pid->as_u64());
    if (const json::Value* read = entry->find("read"); read != nullptr && read->as_bool())
      start.read = *read->as_bool();
    found.push_back(std::move(start));
  }
  return found;
}

std::vector<std::string> FakeBridgeFolder::actions() const {
  std::vector<std::string> names;
  for (const BridgeStart& start : starts())
    names.push_back(start.action());
  return names;
}

}  // namespace lk::test
