// The one description of a record's JSON form, from which its text reader,
// its value readers (object and array form), its writers, its type name and
// its length name all come.
//
//   struct DiskSpaceInfo { std::uint64_t free_bytes = 0; std::uint64_t total_bytes = 0; };
//   template <>
//   struct Schema<DiskSpaceInfo> {
//     static constexpr std::string_view name = "DiskSpaceInfo";
//     static constexpr auto fields = std::tuple{
//         field("freeBytes", &DiskSpaceInfo::free_bytes),
//         field("totalBytes", &DiskSpaceInfo::total_bytes),
//     };
//   };
//
// The order of `fields` is the declaration order: the key order of every
// output and the element order of the array form. A field is read by the
// codec of its member's type (codec.h). Whether an absent key is an error
// follows from that type: std::optional and json::Value give none / null,
// everything else is required. A defaulted field takes its value-initialised
// default also when the array form ends before it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace lk::records {

// Specialised beside each record and each enumeration.
template <typename Record>
struct Schema;
template <typename Enumeration>
struct EnumSchema;  // static constexpr std::array<std::pair<Enumeration, std::string_view>, N> members

template <typename T>
concept Described = requires {
  Schema<T>::name;
  Schema<T>::fields;
};
template <typename T>
concept Enumerated = requires {
  EnumSchema<T>::members;
};

// The codec that reads and writes a type; specialised in codec.h.
template <typename T>
struct Codec;

template <typename Record, typename Member, typename MemberCodec>
struct Field {
  using codec = MemberCodec;

  std::string_view key;
  Member Record::*member;
  std::string_view alias;
  bool defaulted;

  bool matches(std::string_view text) const { return text == key || (!alias.empty() && text == alias); }
};

template <typename Record, typename Member>
constexpr Field<Record, Member, Codec<Member>> field(std::string_view key, Member Record::*member,
                                                     std::string_view alias = {}) {
  return {key, member, alias, false};
}

template <typename Record, typename Member>
constexpr Field<Record, Member, Codec<Member>> defaulted_field(std::string_view key, Member Record::*member) {
  return {key, member, {}, true};
}

// A field read and written by a codec other than its type's own.
template <typename MemberCodec, typename Record, typename Member>
constexpr Field<Record, Member, MemberCodec> field_with(std::string_view key, Member Record::*member) {
  return {key, member, {}, false};
}

template <Described Record>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::decay_t<decltype(Schema<Record>::fields)>>;
}

// Calls function(field, index) for each field in declaration order.
template <Described Record, typename Function>
constexpr void for_each_field(Function&& function) {
  std::apply(
      [&function](const auto&... fields) {
        std::size_t index = 0;
        (function(fields, index++), ...);
      },
      Schema<Record>::fields);
}

// "struct GameInfo".
template <Described Record>
std::string type_name() {
  return "struct " + std::string(Schema<Record>::name);
}

// "struct GameInfo with 8 elements", "struct FileListManifest with 1 element".
template <Described Record>
std::string length_name() {
  constexpr std::size_t count = field_count<Record>();
  return type_name<Record>() + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

// The field that a key names (main key or alias, compared exactly), or none.
template <Described Record>
std::optional<std::size_t> field_index(std::string_view key) {
  std::optional<std::size_t> found;
  for_each_field<Record>([&](const auto& described, std::size_t index) {
    if (!found && described.matches(key)) found = index;
  });
  return found;
}

template <Enumerated Enumeration>
constexpr std::size_t member_count() {
  return EnumSchema<Enumeration>::members.size();
}

// The member texts of an enumeration in their order.
template <Enumerated Enumeration>
constexpr std::array<std::string_view, member_count<Enumeration>()> member_texts() {
  std::array<std::string_view, member_count<Enumeration>()> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i)
    texts[i] = EnumSchema<Enumeration>::members[i].second;
  return texts;
}

template <Enumerated Enumeration>
constexpr std::string_view text_of(Enumeration member) {
  for (const auto& [value, text] : EnumSchema<Enumeration>::members) {
    if (value == member) return text;
  }
  return {};
}

}  // namespace lk::records
