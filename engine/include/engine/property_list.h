#pragma once
// Property lists: a small owned tree of values, read from the XML form by the engine's own reader
// on every platform. Accepted is well-formed UTF-8 XML whose top element is <plist> holding one
// value of dict, array, string, integer, real, true, false, date or data (a <key> inside a dict);
// the prolog may hold the XML declaration (UTF-8 only), comments, processing instructions and a
// DOCTYPE without an internal subset; texts may use the five named entities, character references
// and CDATA sections. Anything else is an error naming the line and what was expected, so a
// damaged resource is reported rather than half read. The binary form is refused with an error
// that says so: every property list the game ships is XML.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::plist {

struct Entry;

struct Value {
    enum class Kind { Dictionary, Array, String, Integer, Real, Boolean, Date, Data };

    Kind kind = Kind::String;
    // String: the text (UTF-8). Date: the ISO 8601 text as written. Data: the decoded bytes.
    std::string text;
    std::int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    // Dictionary: the entries in the order of the file; no key appears twice.
    std::vector<Entry> entries;
    // Array: the items in order.
    std::vector<Value> items;

    [[nodiscard]] bool isDictionary() const { return kind == Kind::Dictionary; }
    // The entry `key` of a dictionary, or null (also when this is not a dictionary).
    [[nodiscard]] const Value* find(std::string_view key) const;
};

struct Entry {
    std::string key;
    Value value;
};

// Entry `key` of a dictionary as text, or empty when absent or not a string.
std::optional<std::string> stringEntry(const Value& dictionary, std::string_view key);
// Entry `key` of a dictionary as a whole number (an integer, or a real with no fraction within
// the range of int), or empty.
std::optional<long long> wholeNumberEntry(const Value& dictionary, std::string_view key);

// Containers nested deeper than this are refused; the game's lists nest three levels.
inline constexpr int kMaxDepth = 128;

struct ParseResult {
    std::optional<Value> root;  // set when the text is a property list
    std::string error;          // otherwise "line N: ..." (without a file name)
};
// Reads the XML form of a property list from memory.
ParseResult parseXml(std::string_view text);

// Reads the property list in the file `fullPath`. Empty with `error` set ("'<path>' is not a
// valid property list: ...", or why the file could not be read) when it is missing, unreadable,
// too large, binary or not a well-formed XML property list.
std::optional<Value> readFile(const std::string& fullPath, std::string& error);

}  // namespace engine::plist
