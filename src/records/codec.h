// Codecs: how each field type is read from a text (through the pull reader),
// read from an already parsed value, and written.
//
// Every codec has
//   static Result<void> read_text(json::Reader&, T&);       errors carry their position
//   static Result<void> read_value(const json::Value&, T&);  errors carry none
//   static void write(json::Writer&, const T&);
//   static constexpr bool absent_gives_default;              an absent key is no error
// Record codecs follow the rules of the record forms: object form with
// members in text order (text) or ascending key order (value), array form in
// declaration order, the first error in document order wins.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "json/messages.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "records/schema.h"

namespace lk::records {

// ---- scalars ----

// A text field; `Expected` names it in invalid-type errors.
template <const char* Expected>
struct BasicTextCodec {
  static constexpr bool absent_gives_default = false;

  static Result<void> read_text(json::Reader& reader, std::string& out) {
    auto text = reader.read_string(Expected);
    if (!text) return text.error();
    out.assign(text->data(), text->size());
    return ok();
  }
  static Result<void> read_value(const json::Value& value, std::string& out) {
    const std::string* text = value.as_string();
    if (text == nullptr) return Error(json::invalid_type(json::describe_value(value), Expected));
    out = *text;
    return ok();
  }
  static void write(json::Writer& writer, const std::string& value) { writer.string(value); }
};

// The texts are named arrays because a string literal cannot be a template argument. Being inline,
// each has one address in the whole program, so BasicTextCodec<expecting_path> is the same type in
// every source file.
inline constexpr char expecting_string[] = "a string";
inline constexpr char expecting_path[] = "path string";

template <>
struct Codec<std::string> : BasicTextCodec<expecting_string> {};
// A path carried as text; its invalid-type errors expect "path string".
using PathCodec = BasicTextCodec<expecting_path>;

template <>
struct Codec<bool> {
  static constexpr bool absent_gives_default = false;
  static Result<void> read_text(json::Reader& reader, bool& out);
  static Result<void> read_value(const json::Value& value, bool& out);
  static void write(json::Writer& writer, bool value) { writer.boolean(value); }
};

// The integer in `number` when it fits the range [minimum, maximum], else the
// invalid-value error (integers) or invalid-type error (floating numbers)
// naming `expected`.
Result<std::int64_t> signed_in_range(const json::Number& number, std::int64_t minimum, std::int64_t maximum,
                                     std::string_view expected);
Result<std::uint64_t> unsigned_in_range(const json::Number& number, std::uint64_t maximum,
                                        std::string_view expected);
// First step of reading an integer from a parsed value: takes out the number, or fails with an
// invalid-type error naming `expected`. The range is not looked at yet.
Result<json::Number> number_of_value(const json::Value& value, std::string_view expected);

// The name appears in the error texts. A further integer type needs its own branch here before
// Codec<Integer> can be instantiated for it.
template <typename Integer>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<Integer, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<Integer, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<Integer, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<Integer, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<Integer, std::int64_t>) return "i64";
}

// Both ways of reading meet in convert(), so a text and a parsed value obey the same ranges. bool
// also counts as integral and is left out because it has its own codec.
template <typename Integer>
requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) struct Codec<Integer> {
  static constexpr bool absent_gives_default = false;
  static constexpr std::string_view name = integer_name<Integer>();
  static_assert(!name.empty(), "integer fields are u8, u32, u64, i32 or i64");

  // The range is checked in 64 bits and the cast comes after it, so narrowing cannot change the
  // value. For a u8, 255 passes, while 256 and -1 fail as invalid values; a number of the floating
  // kind fails as an invalid type whatever its value.
  static Result<Integer> convert(const json::Number& number) {
    using limits = std::numeric_limits<Integer>;
    if constexpr (std::is_signed_v<Integer>) {
      auto value = signed_in_range(number, limits::min(), limits::max(), name);
      if (!value) return value.error();
      return static_cast<Integer>(*value);
    } else {
      auto value = unsigned_in_range(number, limits::max(), name);
      if (!value) return value.error();
      return static_cast<Integer>(*value);
    }
  }
  static Result<void> read_text(json::Reader& reader, Integer& out) {
    auto number = reader.read_number(name);
    if (!number) return number.error();
    auto value = convert(*number);
    // convert() knows nothing of the text, so only its message is kept and the reader adds the
    // position.
    if (!value) return reader.error_here(value.error().message());
    out = *value;
    return ok();
  }
  static Result<void> read_value(const json::Value& value, Integer& out) {
    auto number = number_of_value(value, name);
    if (!number) return number.error();
    auto converted = convert(*number);
    if (!converted) return converted.error();
    out = *converted;
    return ok();
  }
  static void write(json::Writer& writer, Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
      writer.integer(static_cast<std::int64_t>(value));
    } else {
      writer.integer(static_cast<std::uint64_t>(value));
    }
  }
};

// Floating values are only ever written.
template <>
struct Codec<double> {
  // There are no read functions and no absent_gives_default, so a record with a double field can
  // be written, but reading such a record does not compile.
  static void write(json::Writer& writer, double value) { writer.floating(value); }
};

// Any JSON value, kept as it is; an absent key gives null.
template <>
struct Codec<json::Value> {
  static constexpr bool absent_gives_default = true;
  static Result<void> read_text(json::Reader& reader, json::Value& out);
  static Result<void> read_value(const json::Value& value, json::Value& out) {
    out = value;
    return ok();
  }
  static void write(json::Writer& writer, const json::Value& value) { writer.value(value); }
};

// ---- wrappers ----

template <typename T>
struct Codec<std::optional<T>> {
  // An absent key and an explicit null both end as an empty optional, so the two cannot be told
  // apart after reading.
  static constexpr bool absent_gives_default = true;

  static Result<void> read_text(json::Reader& reader, std::optional<T>& out) {
    // Null is tried first because most codecs for T would take it as a wrong type. It also means
    // that an optional<json::Value> becomes empty on null and does not hold a null value.
    auto null = reader.read_null_if_present();
    if (!null) return null.error();
    if (*null) {
      out.reset();
      return ok();
    }
    // T is read into a fresh object and moved over only on success, so a failed read leaves `out`
    // as it was.
    T value{};
    if (auto read = Codec<T>::read_text(reader, value); !read) return read;
    out = std::move(value);
    return ok();
  }
  static Result<void> read_value(const json::Value& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return ok();
    }
    T inner{};
    if (auto read = Codec<T>::read_value(value, inner); !read) return read;
    out = std::move(inner);
    return ok();
  }
  static void write(json::Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <typename T>
struct Codec<std::vector<T>> {
  static constexpr bool absent_gives_default = false;

  static Result<void> read_text(json::Reader& reader, std::vector<T>& out) {
    // The kind is looked at before the array is opened, so the error can say that a sequence was
    // expected.
    if (reader.peek() != json::TokenKind::array) return reader.invalid_type("a sequence");
    if (auto opened = reader.begin_array(); !opened) return opened;
    // Cleared only after the array has opened: a value of the wrong kind leaves `out` untouched,
    // whereas a failure in a later element leaves the elements read before it. Callers must not
    // use `out` after an error.
    out.clear();
    while (true) {
      auto more = reader.next_element();
      if (!more) return more.error();
      if (!*more) break;
      T element{};
      if (auto read = Codec<T>::read_text(reader, element); !read) return read;
      out.push_back(std::move(element));
    }
    return reader.end_array();
  }
  static Result<void> read_value(const json::Value& value, std::vector<T>& out) {
    const json::Value::Array* elements = value.as_array();
    if (elements == nullptr) return Error(json::invalid_type(json::describe_value(value), "a sequence"));
    out.clear();
    out.reserve(elements->size());
    for (const json::Value& element : *elements) {
      T read_element{};
      if (auto read = Codec<T>::read_value(element, read_element); !read) return read;
      out.push_back(std::move(read_element));
    }
    return ok();
  }
  static void write(json::Writer& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const T& element : value)
      Codec<T>::write(writer, element);
    writer.end_array();
  }
};

// A map keyed by text; a key repeated in a text keeps its last value.
template <typename T, typename Compare>
struct Codec<std::map<std::string, T, Compare>> {
  using Map = std::map<std::string, T, Compare>;
  static constexpr bool absent_gives_default = false;

  static Result<void> read_text(json::Reader& reader, Map& out) {
    if (reader.peek() != json::TokenKind::object) return reader.invalid_type("a map");
    if (auto opened = reader.begin_object(); !opened) return opened;
    out.clear();
    while (true) {
      auto key = reader.next_key();
      if (!key) return key.error();
      if (!*key) break;
      // The key is copied because it is needed again after the reader has moved on past the colon
      // and the value.
      std::string name(**key);
      if (auto colon = reader.read_colon(); !colon) return colon;
      T value{};
      if (auto read = Codec<T>::read_text(reader, value); !read) return read;
      // Assigning over an existing entry is what lets the last value win: {"a":1,"a":2} gives 2
      // for "a", where emplace would keep 1.
      out.insert_or_assign(std::move(name), std::move(value));
    }
    return reader.end_object();
  }
  static Result<void> read_value(const json::Value& value, Map& out) {
    const json::Value::Object* members = value.as_object();
    if (members == nullptr) return Error(json::invalid_type(json::describe_value(value), "a map"));
    out.clear();
    for (const auto& [name, member] : *members) {
      T read_member{};
      if (auto read = Codec<T>::read_value(member, read_member); !read) return read;
      out.emplace(name, std::move(read_member));
    }
    return ok();
  }
  static void write(json::Writer& writer, const Map& value) {
    writer.begin_object();
    // Members are written in the map's own order, so `Compare` decides the order of the keys in
    // the output.
    for (const auto& [name, member] : value) {
      writer.key(name);
      Codec<T>::write(writer, member);
    }
    writer.end_object();
  }
};

// ---- enumerations ----

// Written as the member's text. Read from a value as the member's text, or
// as an object with that single key and a null value.
template <Enumerated Enumeration>
struct Codec<Enumeration> {
  static constexpr bool absent_gives_default = false;

  // Compares the texts exactly, case included, and returns the first member that matches. The list
  // of all texts is needed only for the error, which shows what would have been accepted.
  static Result<Enumeration> member_of_text(std::string_view text) {
    for (const auto& [member, member_text] : EnumSchema<Enumeration>::members) {
      if (member_text == text) return member;
    }
    constexpr auto texts = member_texts<Enumeration>();
    return Error(json::unknown_variant(text, texts));
  }
  // For a member whose text is "a", both "a" and {"a":null} are accepted. `out` is set only once
  // the whole form has been checked.
  static Result<void> read_value(const json::Value& value, Enumeration& out) {
    if (const std::string* text = value.as_string()) {
      auto member = member_of_text(*text);
      if (!member) return member.error();
      out = *member;
      return ok();
    }
    const json::Value::Object* members = value.as_object();
    if (members == nullptr) return Error(json::invalid_type(json::describe_value(value), "string or map"));
    // This must stay ahead of the next step: for an empty object, begin() would have nothing to
    // point to.
    if (members->size() != 1) return Error(json::invalid_value("map", "map with a single key"));
    const auto& [text, unit] = *members->begin();
    // The key is judged before its value, so an object with an unknown key reports the unknown
    // variant even if its value is wrong too.
    auto member = member_of_text(text);
    if (!member) return member.error();
    if (!unit.is_null()) return Error(json::invalid_type(json::describe_value(unit), "unit"));
    out = *member;
    return ok();
  }
  // A text holds an enumeration only inside a record: it is parsed whole and
  // read like a value, the error placed after it.
  static Result<void> read_text(json::Reader& reader, Enumeration& out) {
    auto value = reader.read_value();
    if (!value) return value.error();
    if (auto read = read_value(*value, out); !read) return reader.error_here(read.error().message());
    return ok();
  }
  static void write(json::Writer& writer, Enumeration value) { writer.string(text_of(value)); }
};

// ---- records ----

template <Described Record>
struct Codec<Record> {
  static constexpr bool absent_gives_default = false;
  static constexpr std::size_t count = field_count<Record>();

  // Fields go straight into `out` as they are read, so an error leaves the earlier ones already
  // changed. The container and optional codecs avoid stale data by passing a fresh record.
  static Result<void> read_text(json::Reader& reader, Record& out) {
    switch (reader.peek()) {
      case json::TokenKind::object:
        if (auto opened = reader.begin_object(); !opened) return opened;
        return read_members_text(reader, out);
      case json::TokenKind::array:
        if (auto opened = reader.begin_array(); !opened) return opened;
        return read_elements_text(reader, out);
      default:
        return reader.invalid_type(type_name<Record>());
    }
  }

  static Result<void> read_value(const json::Value& value, Record& out) {
    if (const json::Value::Object* members = value.as_object()) return read_object(*members, out);
    if (const json::Value::Array* elements = value.as_array()) return read_array(*elements, out);
    return Error(json::invalid_type(json::describe_value(value), type_name<Record>()));
  }

  static void write(json::Writer& writer, const Record& value) {
    writer.begin_object();
    // Fields are written in declaration order, and none is left out: an empty optional still gets
    // its key, with null as the value.
    for_each_field<Record>([&](const auto& described, std::size_t) {
      writer.key(described.key);
      // The codec is the one that the field's description names; it is not looked up here from the
      // member's type.
      std::decay_t<decltype(described)>::codec::write(writer, value.*described.member);
    });
    writer.end_object();
  }

  // Object form from a text: members in text order, a repeated key fails as
  // soon as it is read.
  static Result<void> read_members_text(json::Reader& reader, Record& out) {
    // One flag for each field, by its place in the declaration. It serves twice: to detect a
    // repeated key and to tell fill_absent() which fields never came.
    std::array<bool, count> seen{};
    while (true) {
      auto key = reader.next_key();
      if (!key) return key.error();
      if (!*key) break;
      bool matched = false;
      Result<void> status;
      for_each_field<Record>([&](const auto& described, std::size_t index) {
        // A return here ends only the turn of one field, not the walk over the fields, so
        // `matched` makes the remaining ones do nothing once the key has found its owner.
        if (matched || !described.matches(**key)) return;
        matched = true;
        // Checked before the colon and the value are read, so an error inside the repeated value
        // cannot hide the duplicate.
        if (seen[index]) {
          status = reader.error_before_close(json::duplicate_field(described.key), '}');
          return;
        }
        seen[index] = true;
        status = reader.read_colon();
        if (status)
          status = std::decay_t<decltype(described)>::codec::read_text(reader, out.*described.member);
      });
      if (!status) return status;
      if (matched) continue;
      // An unknown key is no error, but its colon and value must still be consumed, or the next
      // call of next_key() would start in the middle of the member.
      if (auto colon = reader.read_colon(); !colon) return colon;
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
    }
    // Absent fields are looked for only after the last member, so an error within a member is
    // reported ahead of a missing field. The error comes without a position, which the reader
    // adds.
    if (auto missing = fill_absent(seen, out); !missing) {
      return reader.error_before_close(missing.error().message(), '}');
    }
    return reader.end_object();
  }

  // Array form from a text: the elements in declaration order.
  static Result<void> read_elements_text(json::Reader& reader, Record& out) {
    Result<void> status;
    for_each_field<Record>([&](const auto& described, std::size_t index) {
      // The walk over the fields cannot be broken off, so `status` also serves as the stop flag:
      // after the first failure the remaining fields neither read nor overwrite anything.
      if (!status) return;
      // Asked once per field, also after the array has run out, so next_element() has to go on
      // answering false at the end of the array.
      auto more = reader.next_element();
      if (!more) {
        status = more.error();
      } else if (*more) {
        // Only the field's `defaulted` mark counts here, not the codec's absent_gives_default as
        // in fill_absent(). An optional without the mark may therefore be absent from the object
        // form but not from the array form.
        status = std::decay_t<decltype(described)>::codec::read_text(reader, out.*described.member);
      } else if (described.defaulted) {
        out.*described.member = {};
      } else {
        // `index` equals the number of elements found: when two were read and the third field is
        // required, the error reports length 2.
        status = reader.error_before_close(json::invalid_length(index, length_name<Record>()), ']');
      }
    });
    if (!status) return status;
    return reader.end_array();
  }

  // Object form from a parsed value: members in ascending key order, so a
  // field is met twice only through its alias.
  static Result<void> read_object(const json::Value::Object& members, Record& out) {
    std::array<bool, count> seen{};
    for (const auto& entry : members) {
      const std::string& key = entry.first;
      const json::Value& member = entry.second;
      Result<void> status;
      for_each_field<Record>([&](const auto& described, std::size_t index) {
        // A key that matches no field leaves `status` good, so unknown members are ignored, as in
        // the text form.
        if (!status || !described.matches(key)) return;
        if (seen[index]) {
          // The error names the field's main key, even when the member at hand was written under
          // the alias.
          status = Error(json::duplicate_field(described.key));
          return;
        }
        seen[index] = true;
        status = std::decay_t<decltype(described)>::codec::read_value(member, out.*described.member);
      });
      // Checked after each member, so the failure that is reported is the one with the lowest key,
      // which need not be the first in the original text.
      if (!status) return status;
    }
    return fill_absent(seen, out);
  }

  // Array form from a parsed value; elements beyond the last field fail.
  static Result<void> read_array(const json::Value::Array& elements, Record& out) {
    Result<void> status;
    for_each_field<Record>([&](const auto& described, std::size_t index) {
      if (!status) return;
      // Elements are matched to fields by position alone. If the array is shorter, the rest
      // follows the same rule as in read_elements_text(): defaulted fields are reset, and the
      // first required one fails with the number of elements present.
      if (index < elements.size()) {
        status = std::decay_t<decltype(described)>::codec::read_value(elements[index], out.*described.member);
      } else if (described.defaulted) {
        out.*described.member = {};
      } else {
        status = Error(json::invalid_length(index, length_name<Record>()));
      }
    });
    if (!status) return status;
    // Comes last, so a bad element is reported ahead of a surplus one. RealWebAuthTicket has five
    // fields, so six good elements fail with length 6.
    if (elements.size() > count)
      return Error(json::invalid_length(elements.size(), "fewer elements in array"));
    return ok();
  }

  // Gives absent fields their defaults; the first required one (in
  // declaration order) that is absent fails.
  static Result<void> fill_absent(const std::array<bool, count>& seen, Record& out) {
    // Both object forms end here, after their last member. For a BridgeResponse without "success"
    // the result is the missing-field error for that key, while an absent "error" becomes an empty
    // optional.
    Result<void> status;
    for_each_field<Record>([&](const auto& described, std::size_t index) {
      if (!status || seen[index]) return;
      if (described.defaulted || std::decay_t<decltype(described)>::codec::absent_gives_default) {
        // Assigned rather than left alone, because `out` may hold older content. The default is
        // the empty value of the member's type, so an integer becomes 0 even if the record
        // declares another initial value.
        out.*described.member = {};
      } else {
        status = Error(json::missing_field(described.key));
      }
    });
    return status;
  }
};

}  // namespace lk::records
