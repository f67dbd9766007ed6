// The layout format's rules (engine/docs/layout-format.md), checked on the whole file first so that
// a malformed layout builds nothing and gets one clear message.
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>

#include "layout_build.h"

namespace engine::detail {

namespace {

using nlohmann::json;

// Walks a parsed layout from the root record down, depth first, and stops at the first rule
// broken. Results are strings: an empty one means no problem, anything else is the message, which
// for a record starts with its path. checkLayoutDocument tests the outer object, then Checker
// takes each record through the fields common to all types, those of its own type, and its
// children. Absent optional fields pass, and field names the checks do not know are not reported.
constexpr int kMaxDepth = 64;

// A new type also needs a reader registered under its name, the message in record extended and,
// for fields of its own, a branch in specific.
const std::set<std::string>& knownTypes() {
    static const std::set<std::string> types{"Node", "Sprite", "Text", "Button", "ColorLayer"};
    return types;
}

bool isFiniteNumber(const json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

bool isString(const json& value) {
    return value.is_string();
}

bool isBoolean(const json& value) {
    return value.is_boolean();
}

bool isNumberPair(const json& value) {
    // The size test guards the indexing: [10] is refused before value[1] is read, and [10, 20, 30]
    // is refused too.
    return value.is_array() && value.size() == 2 && isFiniteNumber(value[0]) &&
           isFiniteNumber(value[1]);
}

bool isColor(const json& value, std::size_t channels) {
    if (!value.is_array() || value.size() != channels) return false;
    for (const json& channel : value) {
        // Only JSON integers count, so 255.0 fails. An unsigned value too large for long long
        // turns negative in the conversion and fails the lower test: 18446744073709551615 becomes
        // -1.
        if (!channel.is_number_integer() || channel.get<long long>() < 0 ||
            channel.get<long long>() > 255) {
            return false;
        }
    }
    return true;
}

class Checker {
  public:
    explicit Checker(const std::function<bool(const std::string&)>& hasReader)
        : hasReader_(hasReader) {}

    // A record's own fields are checked before its children, so a problem in a parent is reported
    // ahead of one below it.
    std::string record(const json& node, const std::string& path, int depth) {
        // The root is at depth 0, so depth 64 is still accepted and 65 is refused. Stopping before
        // going deeper also bounds this function's recursion.
        if (depth > kMaxDepth)
            return path + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
        if (!node.is_object()) return path + ": a node record must be an object";
        const auto type = node.find("type");
        if (type == node.end() || !type->is_string()) return path + ": no \"type\"";
        if (knownTypes().count(type->get<std::string>()) == 0) {
            return path + ": unknown type \"" + type->get<std::string>() +
                   "\" (expected Node, Sprite, Text, Button or ColorLayer)";
        }
        std::string problem = common(node, path);
        if (problem.empty()) problem = specific(node, type->get<std::string>(), path);
        if (!problem.empty()) return problem;
        const auto children = node.find("children");
        // A leaf may leave out "children"; a null value is refused by the array test.
        if (children == node.end()) return {};
        if (!children->is_array()) return path + ": \"children\" must be an array";
        for (std::size_t i = 0; i < children->size(); ++i) {
            problem =
                record((*children)[i], path + "/children[" + std::to_string(i) + "]", depth + 1);
            if (!problem.empty()) return problem;
        }
        return {};
    }

  private:
    std::string common(const json& node, const std::string& path) {
        // customClass must pass as a string here, because the reader test at the end of this
        // method calls get<std::string>() on it without asking again.
        for (const char* field :
             {"name", "customClass", "touchCallback", "clickCallback", "eventCallback"}) {
            if (std::string problem = expect(node, field, path, isString, "a string");
                !problem.empty()) {
                return problem;
            }
        }
        for (const char* field : {"position", "anchor", "size", "scale"}) {
            if (std::string problem =
                    expect(node, field, path, isNumberPair, "a pair of numbers [a, b]");
                !problem.empty()) {
                return problem;
            }
        }
        if (std::string problem = expect(node, "rotation", path, isFiniteNumber, "a number");
            !problem.empty()) {
            return problem;
        }
        if (std::string problem = expect(
                node, "z", path,
                [](const json& v) {
                    // is_number_integer goes by how the number is written: 3 passes, 3.0 does not.
                    return v.is_number_integer() && std::abs(v.get<long long>()) <= 1'000'000'000;
                },
                "a whole number");
            !problem.empty()) {
            return problem;
        }
        if (std::string problem = expect(node, "visible", path, isBoolean, "true or false");
            !problem.empty()) {
            return problem;
        }
        if (std::string problem = expect(
                node, "opacity", path,
                [](const json& v) {
                    return isFiniteNumber(v) && v.get<double>() >= 0 && v.get<double>() <= 255;
                },
                "a number from 0 to 255");
            !problem.empty()) {
            return problem;
        }
        if (std::string problem = expect(
                node, "color", path, [](const json& v) { return isColor(v, 3); },
                "[r, g, b] of 0..255");
            !problem.empty()) {
            return problem;
        }
        const auto customClass = node.find("customClass");
        // An empty customClass counts as none, as it does in buildLayoutNode. The "Reader" suffix
        // has to match the one used there, otherwise a name could pass here and find no reader
        // during the build.
        if (customClass != node.end() && !customClass->get<std::string>().empty()) {
            const std::string reader = customClass->get<std::string>() + "Reader";
            if (!hasReader_(reader)) {
                return path + ": no reader registered as \"" + reader + "\" for customClass \"" +
                       customClass->get<std::string>() + "\"";
            }
        }
        return {};
    }

    // Node and ColorLayer have no branch, as no further fields are checked for them. A field of
    // another type is not looked at: "fontSize" on a Sprite passes whatever its value.
    std::string specific(const json& node, const std::string& type, const std::string& path) {
        auto positive = [](const json& v) { return isFiniteNumber(v) && v.get<double>() > 0; };
        if (type == "Sprite") {
            for (const char* field : {"image", "frame"}) {
                if (std::string p = expect(node, field, path, isString, "a string"); !p.empty())
                    return p;
            }
        } else if (type == "Text") {
            for (const char* field : {"text", "font"}) {
                if (std::string p = expect(node, field, path, isString, "a string"); !p.empty())
                    return p;
            }
            if (std::string p = expect(node, "fontSize", path, positive, "a number above 0");
                !p.empty())
                return p;
            // Four channels here, with alpha, while "color" and a button's "titleColor" take
            // three.
            if (std::string p = expect(
                    node, "textColor", path, [](const json& v) { return isColor(v, 4); },
                    "[r, g, b, a] of 0..255");
                !p.empty()) {
                return p;
            }
        } else if (type == "Button") {
            if (std::string p = expect(
                    node, "textureSource", path,
                    [](const json& v) { return v.is_string() && (v == "file" || v == "frame"); },
                    "\"file\" or \"frame\"");
                !p.empty()) {
                return p;
            }
            for (const char* field : {"normal", "pressed", "disabled", "title", "titleFont"}) {
                if (std::string p = expect(node, field, path, isString, "a string"); !p.empty())
                    return p;
            }
            if (std::string p = expect(node, "titleSize", path, positive, "a number above 0");
                !p.empty())
                return p;
            if (std::string p = expect(
                    node, "titleColor", path, [](const json& v) { return isColor(v, 3); },
                    "[r, g, b] of 0..255");
                !p.empty()) {
                return p;
            }
            for (const char* field : {"pressZoom", "enabled"}) {
                if (std::string p = expect(node, field, path, isBoolean, "true or false");
                    !p.empty()) {
                    return p;
                }
            }
        }
        return {};
    }

    template <class Test>
    static std::string expect(const json& node, const char* field, const std::string& path,
                              Test test, const char* what) {
        const auto value = node.find(field);
        // Only absence makes a field optional: "name": null is present, fails the string test and
        // is reported.
        if (value == node.end()) return {};
        if (!std::invoke(test, *value)) return path + ": \"" + field + "\" must be " + what;
        return {};
    }

    // Only a reference: the caller's predicate must outlive the Checker.
    const std::function<bool(const std::string&)>& hasReader_;
};

}  // namespace

std::string checkLayoutDocument(const json& document,
                                const std::function<bool(const std::string&)>& hasReader) {
    if (!document.is_object()) return "the file is not a JSON object";
    const auto format = document.find("format");
    // A "format" that is not a string also compares unequal, so no type test is needed.
    if (format == document.end() || *format != "trelline-layout") {
        return "\"format\" is not \"trelline-layout\"";
    }
    const auto version = document.find("version");
    // A missing version is accepted. JSON numbers compare by value, so 1.0 passes as well, while
    // the text "1" does not.
    if (version != document.end() && *version != 1) return "unsupported \"version\" (expected 1)";
    const auto root = document.find("root");
    if (root == document.end()) return "no \"root\" record";
    // The loader names its root record "root" too, so messages from checking and from building
    // start alike.
    return Checker(hasReader).record(*root, "root", 0);
}

}  // namespace engine::detail
