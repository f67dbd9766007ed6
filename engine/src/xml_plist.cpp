// Reader of the XML form of property lists; engine/property_list.h says what it accepts. It is a
// plain recursive descent over the bytes with no XML library under it, so every platform the
// engine builds for (the browser included) reads property lists with the same code.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <locale>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/property_list.h"

namespace engine::plist {

namespace {

// The four characters XML counts as white space, compared directly so that the program's locale
// has no say.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// ASCII letters only. A name that starts with any other character comes back empty from name(),
// and the callers turn that into an error.
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c) || c == '-' || c == '.';
}

// The high half of the byte picks the first digit and the low half the second: 0x1f gives digits 1
// and 15. An unsigned char keeps bytes from 0x80 up from becoming negative indexes.
std::string hexByte(unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0f];
}

// Where `text` stops being XML characters in UTF-8 (a bad sequence, an overlong form, a surrogate,
// U+FFFE/U+FFFF, a control character other than tab and line ends), with what is wrong there.
std::optional<std::pair<std::size_t, std::string>> firstBadCharacter(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return std::pair{at, "a control character (" + hexByte(lead) + ")"};
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        // The smallest code point that needs a sequence of this length. Anything below it is an
        // overlong form: the bytes c0 80 decode to 0, which is under 0x80 and refused.
        char32_t least = 0;
        if ((lead & 0xe0) == 0xc0) {
            length = 2, code = lead & 0x1fu, least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, code = lead & 0x0fu, least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, code = lead & 0x07u, least = 0x10000;
        } else {
            return std::pair{at, "a byte that is not UTF-8 (" + hexByte(lead) + ")"};
        }
        // Tested before the loop below, which reads length - 1 bytes past the lead without looking
        // at the end again.
        if (text.size() - at < length)
            return std::pair{at, std::string("a UTF-8 sequence cut short")};
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xc0) != 0x80)
                return std::pair{at, "a byte that is not UTF-8 (" + hexByte(lead) + ")"};
            // Each continuation byte adds six bits. For c3 a9 the lead leaves 3, and 3 << 6 | 0x29
            // gives 0xe9.
            code = (code << 6) | (next & 0x3fu);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
            code == 0xfffe || code == 0xffff) {
            return std::pair{at, std::string("a UTF-8 sequence that is not an XML character")};
        }
        at += length;
    }
    return std::nullopt;
}

// Needed for character references: &#0; is plain ASCII in the file and passes firstBadCharacter,
// so the code it stands for has to be checked separately.
bool isXmlCharacter(std::uint32_t code) {
    return code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
           (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
}

// Expects a code that isXmlCharacter has accepted, so four bytes are always enough. For 0x20ac the
// three-byte branch gives e2 (0xe0 | 2), 82 (0x80 | 2) and ac (0x80 | 0x2c).
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The result is a view into the caller's text and is good only as long as that text lives.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, by the distance of 32 between 'A' and 'a'. Other bytes must match
// exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A decimal integer with an optional sign, within 64 signed bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number, whose range is one larger.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // For "42" this runs 0, -4, -42 and is negated at the end.
    std::int64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        const int digit = c - '0';
        // Asks whether value * 10 - digit would fall below kMin, without computing it. Division
        // rounds toward zero, so with value at -922337203685477580 a last digit of 8 passes and
        // lands exactly on kMin, while 9 moves the bound to -922337203685477579 and is refused.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // kMin has no positive counterpart, so 9223372036854775808 without a minus is out of
        // range, and negating it would overflow.
        if (value == kMin) return std::nullopt;
        return -value;
    }
    return value;
}

// A decimal real ("12", "-0.5", "1e3", ".5"), or nan / inf / infinity with a sign. Finite texts are
// converted in the classic locale, whatever the program's locale says about decimal points.
std::optional<double> parseReal(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // The words are matched here because the grammar below takes digits only. The sign matters for
    // infinity and is dropped for nan.
    if (equalsIgnoringCase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    std::size_t at = 0;
    std::size_t digits = 0;
    while (at < body.size() && isDigit(body[at])) ++at, ++digits;
    if (at < body.size() && body[at] == '.') {
        ++at;
        while (at < body.size() && isDigit(body[at])) ++at, ++digits;
    }
    // Counts digits on both sides of the point, so "5." and ".5" pass and a lone "." does not.
    if (digits == 0) return std::nullopt;
    if (at < body.size() && (body[at] == 'e' || body[at] == 'E')) {
        ++at;
        if (at < body.size() && (body[at] == '-' || body[at] == '+')) ++at;
        const std::size_t exponentStart = at;
        while (at < body.size() && isDigit(body[at])) ++at;
        if (at == exponentStart) return std::nullopt;
    }
    // The whole text has to fit the grammar before the stream sees it. A stream stops quietly at
    // the first character it cannot use, so "12abc" would otherwise read as 12.
    if (at != body.size()) return std::nullopt;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail()) return std::nullopt;  // also beyond the range of a double
    return value;
}

// An ISO 8601 instant as property lists write it: YYYY-MM-DDTHH:MM:SSZ.
bool isPlistDate(std::string_view text) {
    // In the pattern 'd' stands for a digit and every other character for itself. This checks the
    // form and not the calendar, so a month of 99 passes.
    constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kPattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kPattern[i] == 'd' ? !isDigit(text[i]) : text[i] != kPattern[i]) return false;
    }
    return true;
}

// Base64 with padding; white space anywhere is skipped.
std::optional<std::string> decodeBase64(std::string_view text) {
    std::string bytes;
    std::uint32_t group = 0;
    int inGroup = 0;
    int padding = 0;
    for (const char c : text) {
        if (isSpace(c)) continue;
        int sextet = -1;
        if (c >= 'A' && c <= 'Z') sextet = c - 'A';
        if (c >= 'a' && c <= 'z') sextet = c - 'a' + 26;
        if (c >= '0' && c <= '9') sextet = c - '0' + 52;
        if (c == '+') sextet = 62;
        if (c == '/') sextet = 63;
        if (c == '=') {
            // Padding only ends a group, after at least two symbols of it.
            if (inGroup < 2) return std::nullopt;
            ++padding;
            // Padding enters the group as zero bits, so a padded group still fills up to four
            // symbols and is written out by the same code.
            sextet = 0;
        } else if (sextet < 0 || padding > 0) {
            return std::nullopt;
        }
        // Four symbols of six bits make 24 bits, or three bytes. "TQ==" has the values 19, 16, 0,
        // 0, which make 0x4d0000. With two padding marks only the first byte, 0x4d, is kept.
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (++inGroup == 4) {
            bytes += static_cast<char>((group >> 16) & 0xff);
            if (padding < 2) bytes += static_cast<char>((group >> 8) & 0xff);
            if (padding < 1) bytes += static_cast<char>(group & 0xff);
            group = 0;
            inGroup = 0;
            if (padding > 0) padding = 3;  // nothing may follow a padded group
        }
    }
    // Symbols left over mean the last group was cut short or lacks its padding. Empty text is fine
    // and gives no bytes.
    if (inGroup != 0) return std::nullopt;
    return bytes;
}

// A cursor, at_, moves forward through text_, and each function leaves it just past what it read.
// Functions return false or -1 once fail() has noted a problem, and callers pass that straight up.
// Tag and attribute names are views into text_, so the text must outlive the parser.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Meant to be called once per parser, as nothing sets the cursor or the error back. A
    // half-built root is dropped on failure, which is why the functions below may fill `out`
    // before they know that they succeed.
    ParseResult run() {
        ParseResult result;
        Value root;
        if (document(root)) {
            result.root = std::move(root);
        } else {
            result.error = "line " + std::to_string(lineAt(errorAt_)) + ": " + error_;
        }
        return result;
    }

  private:
    struct Tag {
        std::string_view name;
        bool empty = false;  // written <name/>
    };
    // The value is a string of its own, unlike the name, because references in it are replaced by
    // the characters they stand for.
    struct Attribute {
        std::string_view name;
        std::string value;
    };

    [[nodiscard]] bool atEnd() const { return at_ >= text_.size(); }
    // Relies on at_ never passing the end of the text, as compare throws for a start beyond it.
    // Exactly at the end, it compares with nothing and gives false.
    [[nodiscard]] bool lookingAt(std::string_view token) const {
        return text_.compare(at_, token.size(), token) == 0;
    }
    [[nodiscard]] std::size_t lineAt(std::size_t at) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) line += text_[i] == '\n';
        return line;
    }

    // Keeps the first problem (the one closest to its cause) and where it was met.
    bool fail(std::string message) {
        // The position is taken from at_ at this moment, so a caller that wants a particular place
        // reported has to move the cursor there first.
        if (error_.empty()) {
            error_ = std::move(message);
            errorAt_ = at_;
        }
        return false;
    }

    // fail() for the functions that answer with an index.
    int refuse(std::string message) {
        fail(std::move(message));
        return -1;
    }

    // Tells whether anything was skipped, which attributes() and doctype() use to insist on space.
    bool skipSpace() {
        const std::size_t start = at_;
        while (!atEnd() && isSpace(text_[at_])) ++at_;
        return at_ > start;
    }

    // An empty result means no name starts here, and the cursor has not moved. The view points
    // into text_, so it stays good while nested elements are read.
    std::string_view name() {
        const std::size_t start = at_;
        if (!atEnd() && isNameStart(text_[at_])) {
            ++at_;
            while (!atEnd() && isNameChar(text_[at_])) ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    bool document(Value& root) {
        // Checks the whole text up front, so the rest of the parser can work byte by byte and copy
        // stretches without looking at UTF-8 again.
        if (const auto bad = firstBadCharacter(text_)) {
            at_ = bad->first;
            return fail("the text holds " + bad->second);
        }
        if (lookingAt("\xef\xbb\xbf")) at_ += 3;  // a UTF-8 byte-order mark
        // The space is part of the test because <?xml-stylesheet ...?> starts with the same five
        // characters. That one is left to misc() as an ordinary processing instruction.
        if (lookingAt("<?xml") && at_ + 5 < text_.size() && isSpace(text_[at_ + 5])) {
            if (!declaration()) return false;
        }
        bool doctypeSeen = false;
        // Comments and white space may stand on either side of the <!DOCTYPE>, so each turn skips
        // them first. The loop ends at the first thing that is neither.
        for (;;) {
            if (!misc()) return false;
            if (!lookingAt("<!DOCTYPE")) break;
            if (doctypeSeen) return fail("a second <!DOCTYPE>");
            doctypeSeen = true;
            if (!doctype()) return false;
        }
        if (atEnd()) return fail("no <plist> element");
        if (!lookingAt("<") || lookingAt("</")) return fail("text before the <plist> element");
        Tag tag;
        if (!startTag(tag)) return false;
        if (tag.name != "plist")
            return fail("the top element is <" + std::string(tag.name) + ">, expected <plist>");
        if (tag.empty) return fail("<plist> holds no value");
        if (!misc()) return false;
        if (atEnd()) return fail("<plist> is not closed");
        if (lookingAt("</")) return fail("<plist> holds no value");
        if (!lookingAt("<")) return fail("text inside <plist>, expected a value element");
        Tag valueTag;
        // The outermost value is at depth 1, and each container adds one for what it holds.
        if (!startTag(valueTag) || !value(valueTag, root, 1)) return false;
        if (!misc()) return false;
        if (!atEnd() && lookingAt("<") && !lookingAt("</"))
            return fail("<plist> holds more than one value");
        if (!endTag("plist")) return false;
        if (!misc()) return false;
        if (!atEnd()) return fail("text after </plist>");
        return true;
    }

    // <?xml version="1.0" encoding="UTF-8"?>: only version 1.x and UTF-8 are read.
    bool declaration() {
        // Steps over "<?xml" and stops at the space after it, which attributes() demands before
        // the first attribute.
        at_ += 5;
        std::vector<Attribute> list;
        if (attributes({"?>"}, list) < 0) return false;
        bool versioned = false;
        // Names other than these two, such as standalone, are accepted and ignored. The order of
        // the attributes is not checked.
        for (const Attribute& attribute : list) {
            if (attribute.name == "version") {
                if (!attribute.value.starts_with("1.")) {
                    return fail("XML version '" + attribute.value + "' is not read, only 1.x");
                }
                versioned = true;
            } else if (attribute.name == "encoding") {
                if (!equalsIgnoringCase(attribute.value, "UTF-8"))
                    return fail("encoding '" + attribute.value + "' is not read, only UTF-8");
            }
        }
        if (!versioned) return fail("the XML declaration has no version");
        return true;
    }

    // Skips white space, comments and processing instructions.
    bool misc() {
        for (;;) {
            skipSpace();
            if (lookingAt("<!--")) {
                if (!comment()) return false;
            } else if (lookingAt("<?")) {
                if (!processingInstruction()) return false;
            } else {
                return true;
            }
        }
    }

    bool comment() {
        // Moving past "<!--" first keeps its own dashes from being taken for the end, so "<!-->"
        // does not close itself.
        at_ += 4;
        // XML allows "--" in a comment only as part of "-->", so the first one found either closes
        // the comment or is an error.
        const std::size_t close = text_.find("--", at_);
        if (close == std::string_view::npos) return fail("a comment is not closed");
        at_ = close;
        if (!lookingAt("-->")) return fail("'--' inside a comment");
        at_ += 3;
        return true;
    }

    bool processingInstruction() {
        at_ += 2;
        const std::string_view target = name();
        if (target.empty()) return fail("a processing instruction without a name");
        // A declaration is valid only at the very start, where document() has already read it. One
        // found here comes late, for example after a blank line.
        if (equalsIgnoringCase(target, "xml"))
            return fail("an XML declaration that is not at the start");
        const std::size_t close = text_.find("?>", at_);
        if (close == std::string_view::npos) return fail("a processing instruction is not closed");
        at_ = close + 2;
        return true;
    }

    // <!DOCTYPE name (SYSTEM "..." | PUBLIC "..." "...")>; an internal subset is refused, since it
    // could declare entities this reader does not expand.
    bool doctype() {
        // Beyond the first name, any mix of names and quoted strings is let through, as nothing in
        // them affects the values read. Each turn moves the cursor on or returns, so the loop
        // ends.
        at_ += 9;
        if (!skipSpace() || name().empty()) return fail("a <!DOCTYPE> without a name");
        for (;;) {
            skipSpace();
            if (atEnd()) return fail("a <!DOCTYPE> is not closed");
            const char c = text_[at_];
            if (c == '>') {
                ++at_;
                return true;
            }
            if (c == '[') return fail("a <!DOCTYPE> with an internal subset, which is not read");
            if (c == '"' || c == '\'') {
                // Quoted strings are skipped whole, so that a '>' or '[' inside one does not count
                // as markup.
                const std::size_t close = text_.find(c, at_ + 1);
                if (close == std::string_view::npos) return fail("a <!DOCTYPE> is not closed");
                at_ = close + 1;
            } else if (name().empty()) {
                return fail("an unexpected character in <!DOCTYPE>");
            }
        }
    }

    // Attributes up to one of `closers`; the index of the closer met, or -1 on an error.
    int attributes(std::initializer_list<std::string_view> closers, std::vector<Attribute>& out) {
        for (;;) {
            // Closers are tried before the space is demanded: <dict> and <dict/> need none, but
            // a="1"b="2" is refused at b.
            const bool spaced = skipSpace();
            if (atEnd()) return refuse("a tag is not closed before the end");
            int index = 0;
            for (const std::string_view closer : closers) {
                if (lookingAt(closer)) {
                    at_ += closer.size();
                    return index;
                }
                ++index;
            }
            if (!spaced) return refuse("no space before an attribute");
            Attribute attribute;
            attribute.name = name();
            if (attribute.name.empty()) return refuse("a malformed attribute");
            // Compares with everything already in `out`, so callers pass an empty list for each
            // tag.
            for (const Attribute& earlier : out) {
                if (earlier.name == attribute.name)
                    return refuse("attribute '" + std::string(attribute.name) + "' twice");
            }
            skipSpace();
            if (!lookingAt("=")) return refuse("attribute without '='");
            ++at_;
            skipSpace();
            if (atEnd() || (text_[at_] != '"' && text_[at_] != '\''))
                return refuse("an attribute value without quotes");
            const char quote = text_[at_++];
            while (!atEnd() && text_[at_] != quote) {
                // Only a bare '<' is refused. One written as &lt; goes through reference() and is
                // added to the value.
                if (text_[at_] == '<') return refuse("'<' inside an attribute value");
                if (text_[at_] == '&') {
                    if (!reference(attribute.value)) return -1;
                } else {
                    attribute.value += text_[at_++];
                }
            }
            if (atEnd()) return refuse("an attribute value is not closed");
            ++at_;
            out.push_back(std::move(attribute));
        }
    }

    // At '<' of a start tag. Attributes are checked for form and otherwise ignored.
    bool startTag(Tag& tag) {
        // Steps over '<' unchecked, so callers look for it first and rule out "</". Something like
        // "<!" has no name after it and is refused as malformed.
        ++at_;
        tag.name = name();
        if (tag.name.empty()) return fail("a malformed tag");
        std::vector<Attribute> ignored;
        const int closer = attributes({"/>", ">"}, ignored);
        if (closer < 0) return false;
        // Depends on the order of the closers above: index 0 is "/>", index 1 is ">".
        tag.empty = closer == 0;
        return true;
    }

    bool endTag(std::string_view element) {
        const std::string expected = "</" + std::string(element) + ">";
        if (atEnd()) return fail("<" + std::string(element) + "> is not closed");
        if (!lookingAt("</")) return fail("expected " + expected);
        at_ += 2;
        // The name has to match exactly, so elements that overlap, such as <key><string></key>,
        // are caught at the first wrong end tag.
        const std::string_view closing = name();
        if (closing != element) {
            return fail("</" + std::string(closing) + "> where " + expected + " was expected");
        }
        skipSpace();
        if (!lookingAt(">")) return fail("a malformed " + expected);
        ++at_;
        return true;
    }

    // At '&': a named entity or a character reference, appended as UTF-8.
    bool reference(std::string& out) {
        const std::size_t close = text_.find(';', at_);
        // Limits the name between '&' and ';' to 11 characters, enough for #x10FFFF, so that a
        // stray '&' does not pair up with a semicolon much further on.
        if (close == std::string_view::npos || close - at_ > 12)
            return fail("'&' that starts no entity (write &amp;)");
        const std::string_view entity = text_.substr(at_ + 1, close - at_ - 1);
        static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
            {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
        for (const auto& [named, letter] : kNamed) {
            if (entity == named) {
                // The letter goes to the output and is not read again, so &amp;lt; gives the text
                // &lt; and not '<'.
                out += letter;
                at_ = close + 1;
                return true;
            }
        }
        if (entity.size() < 2 || entity[0] != '#')
            return fail("unknown entity &" + std::string(entity) + ";");
        // Only a small x marks hexadecimal, as in XML. With a capital X the letter is taken for a
        // decimal digit and refused.
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        for (const char c : digits) {
            int digit = -1;
            if (isDigit(c)) digit = c - '0';
            if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            // Testing `code` before the next digit is added keeps it far from overflow: at most
            // 0x10ffff * 16 + 15, which fits 32 bits. For #x41 the steps are 4, then 4 * 16 + 1 =
            // 65, the letter A.
            if (digit < 0 || code > 0x10ffff)
                return fail("malformed character reference &" + std::string(entity) + ";");
            code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
        }
        // Catches "&#;", which has no digits, and a last digit that takes the code past 0x10ffff,
        // which the loop no longer tests.
        if (digits.empty() || !isXmlCharacter(code)) {
            return fail("character reference &" + std::string(entity) +
                        "; is not an XML character");
        }
        appendUtf8(out, code);
        at_ = close + 1;
        return true;
    }

    // The character data of a text element up to its end tag, with entities and CDATA sections
    // resolved, comments dropped and line ends made "\n", as XML reads them.
    bool text(std::string_view element, std::string& out) {
        const std::string tag = "<" + std::string(element) + ">";
        for (;;) {
            if (atEnd()) return fail(tag + " is not closed before the end");
            const char c = text_[at_];
            if (c == '<') {
                // Tested before the other forms that start with '<'. Leaves the cursor on "</" for
                // endTag(), which checks that the right element is closed.
                if (lookingAt("</")) break;
                if (lookingAt("<!--")) {
                    if (!comment()) return false;
                } else if (lookingAt("<![CDATA[")) {
                    const std::size_t close = text_.find("]]>", at_ + 9);
                    if (close == std::string_view::npos)
                        return fail("a CDATA section is not closed");
                    // The content goes in without a look at '<' or '&', which are plain characters
                    // in CDATA. Line ends are still converted.
                    appendText(out, text_.substr(at_ + 9, close - at_ - 9));
                    at_ = close + 3;
                } else if (lookingAt("<?")) {
                    if (!processingInstruction()) return false;
                } else {
                    return fail(tag + " holds an element, expected text");
                }
            } else if (c == '&') {
                if (!reference(out)) return false;
            } else {
                if (lookingAt("]]>")) return fail("']]>' outside a CDATA section");
                const std::size_t start = at_;
                // Stops in front of "]]>" so that the next turn reports it. The tests above have
                // ruled out all three stops at `start`, so at least one character is taken each
                // time.
                while (!atEnd() && text_[at_] != '<' && text_[at_] != '&' && !lookingAt("]]>"))
                    ++at_;
                appendText(out, text_.substr(start, at_ - start));
            }
        }
        return endTag(element);
    }

    // Turns "\r\n" and a lone "\r" into "\n". A carriage return written as &#13; is added by
    // reference() instead and stays as it is, as XML requires.
    static void appendText(std::string& out, std::string_view chunk) {
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (chunk[i] != '\r') {
                out += chunk[i];
                continue;
            }
            out += '\n';
            if (i + 1 < chunk.size() && chunk[i + 1] == '\n') ++i;
        }
    }

    // The text of a tag just read (empty for <name/>).
    bool textOf(const Tag& tag, std::string& out) { return tag.empty || text(tag.name, out); }

    // The value whose start tag was just read, at nesting `depth`.
    bool value(const Tag& tag, Value& out, int depth) {
        const std::string_view element = tag.name;
        if (element == "dict" || element == "array") {
            // Bounds the recursion, so that deeply nested input ends in an error and not in an
            // exhausted stack. Only containers are tested: a plain value inside the deepest
            // allowed one is still read.
            if (depth > kMaxDepth) {
                return fail("containers nest deeper than " + std::to_string(kMaxDepth) + " levels");
            }
            if (element == "dict") return dictionary(tag, out, depth);
            return array(tag, out, depth);
        }
        std::string content;
        if (element == "string") {
            out.kind = Value::Kind::String;
            if (!textOf(tag, content)) return false;
            // Kept exactly as written, white space included, while numbers and dates are trimmed
            // before they are read.
            out.text = std::move(content);
            return true;
        }
        // dictionary() reads its keys itself and does not send them here, so a <key> that arrives
        // is misplaced.
        if (element == "key") return fail("<key> outside a <dict>");
        if (element == "true" || element == "false") {
            out.kind = Value::Kind::Boolean;
            out.boolean = element == "true";
            // Read even though no text is wanted, because this is what consumes the end tag:
            // <true></true> is as good as <true/>.
            if (!textOf(tag, content)) return false;
            if (!trimmed(content).empty())
                return fail("<" + std::string(element) + "> holds text, expected none");
            return true;
        }
        if (element == "integer") {
            out.kind = Value::Kind::Integer;
            if (!textOf(tag, content)) return false;
            const std::optional<std::int64_t> number = parseInteger(trimmed(content));
            if (!number) {
                return fail("<integer> '" + std::string(trimmed(content)) +
                            "' is not a whole number within 64 bits");
            }
            out.integer = *number;
            return true;
        }
        if (element == "real") {
            out.kind = Value::Kind::Real;
            if (!textOf(tag, content)) return false;
            const std::optional<double> number = parseReal(trimmed(content));
            if (!number)
                return fail("<real> '" + std::string(trimmed(content)) + "' is not a number");
            out.real = *number;
            return true;
        }
        if (element == "date") {
            out.kind = Value::Kind::Date;
            if (!textOf(tag, content)) return false;
            if (!isPlistDate(trimmed(content))) {
                return fail("<date> '" + std::string(trimmed(content)) +
                            "' is not of the form YYYY-MM-DDTHH:MM:SSZ");
            }
            out.text = std::string(trimmed(content));
            return true;
        }
        if (element == "data") {
            out.kind = Value::Kind::Data;
            if (!textOf(tag, content)) return false;
            // Needs no trimming, as decodeBase64 skips white space. The result is raw bytes and
            // may contain zeros.
            std::optional<std::string> bytes = decodeBase64(content);
            if (!bytes) return fail("<data> is not base64");
            out.text = std::move(*bytes);
            return true;
        }
        return fail("unknown element <" + std::string(element) + ">");
    }

    // The next child element of `parent`: true with `tag` read, or true with `closed` set once the
    // end tag of `parent` has been read; false on an error.
    bool nextChild(std::string_view parent, Tag& tag, bool& closed) {
        // This only ever sets `closed` to true, so callers pass it in as false.
        if (!misc()) return false;
        if (atEnd()) return fail("<" + std::string(parent) + "> is not closed before the end");
        if (lookingAt("</")) {
            closed = true;
            return endTag(parent);
        }
        if (!lookingAt("<")) return fail("text inside <" + std::string(parent) + ">");
        // Without this test startTag() would refuse the section too, but only as a malformed tag.
        if (lookingAt("<![CDATA["))
            return fail("a CDATA section inside <" + std::string(parent) + ">");
        return startTag(tag);
    }

    bool dictionary(const Tag& tag, Value& out, int depth) {
        out.kind = Value::Kind::Dictionary;
        if (tag.empty) return true;
        // Kept beside out.entries, which holds the entries in file order; the set finds a repeated
        // key without going through them all.
        std::set<std::string> keys;
        for (;;) {
            Tag keyTag;
            bool closed = false;
            if (!nextChild("dict", keyTag, closed)) return false;
            if (closed) return true;
            if (keyTag.name != "key") {
                return fail("<" + std::string(keyTag.name) +
                            "> inside <dict> where a <key> was expected");
            }
            Entry entry;
            // An empty <key/> counts as a key with no characters and may appear once like any
            // other.
            if (!textOf(keyTag, entry.key)) return false;
            if (!keys.insert(entry.key).second)
                return fail("key '" + entry.key + "' appears twice in one <dict>");
            Tag valueTag;
            closed = false;
            if (!nextChild("dict", valueTag, closed)) return false;
            // The key must be followed by a value inside the same dictionary. This catches both an
            // end tag and a second <key> in its place.
            if (closed || valueTag.name == "key")
                return fail("key '" + entry.key + "' has no value");
            if (!value(valueTag, entry.value, depth + 1)) return false;
            out.entries.push_back(std::move(entry));
        }
    }

    // Items keep the order of the file and may be of different kinds. An array written <array/> is
    // complete at once, with no end tag to look for.
    bool array(const Tag& tag, Value& out, int depth) {
        out.kind = Value::Kind::Array;
        if (tag.empty) return true;
        for (;;) {
            Tag itemTag;
            bool closed = false;
            if (!nextChild("array", itemTag, closed)) return false;
            if (closed) return true;
            Value item;
            if (!value(itemTag, item, depth + 1)) return false;
            out.items.push_back(std::move(item));
        }
    }

    std::string_view text_;
    // Index of the next unread byte. It may equal the size of the text, but not exceed it.
    std::size_t at_ = 0;
    // Empty while all is well. fail() uses that to tell the first problem from later ones.
    std::string error_;
    std::size_t errorAt_ = 0;
};

}  // namespace

// The parser and its views last only for this call, so the caller's text has to stay unchanged
// just until it returns.
ParseResult parseXml(std::string_view text) {
    return Parser(text).run();
}

}  // namespace engine::plist
