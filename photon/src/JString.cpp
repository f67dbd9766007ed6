/*
 * Holds text as wide characters and converts at the edges: UTF-8 is decoded on the way in and
 * encoded afresh by each UTF8Representation() call. The constructors and += forms do the decoding
 * and null checks; the + operators copy or convert the left operand and append through them.
 * Malformed input is replaced, not refused, so a round trip may not return the same bytes.
 */
#include "Common-cpp/inc/JString.h"

#include <optional>
#include <ostream>

#include "trelline/wire/Utf8.h"

namespace ExitGames::Common {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// Decodes UTF-8, replacing each malformed sequence by U+FFFD (one per byte that starts none).
std::wstring fromUtf8(std::string_view in) {
    std::wstring out;
    // Enough for any input, since each character pushed uses up at least one byte.
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (const std::optional<trelline::wire::CodePoint> point =
                trelline::wire::decodeUtf8At(in, i)) {
            out.push_back(static_cast<wchar_t>(point->value));
            i += point->length;
        } else {
            out.push_back(kReplacement);
            // Moving on by a single byte lets decoding pick up again right after the bad one: 'A',
            // 0xFF, 'B' gives A, U+FFFD, B.
            ++i;
        }
    }
    return out;
}

std::string toUtf8(const std::wstring& in) {
    std::string out;
    out.reserve(in.size());
    for (wchar_t w : in) trelline::wire::appendUtf8(out, static_cast<char32_t>(w));
    return out;
}

}  // namespace

// A null pointer becomes empty text, as std::wstring must not be built from null.
JString::JString(const wchar_t* text) : text_(text != nullptr ? text : L"") {}
JString::JString(const char* utf8) : text_(utf8 != nullptr ? fromUtf8(utf8) : std::wstring()) {}
JString::JString(std::wstring text) : text_(std::move(text)) {}
// Goes by the view's length, so the bytes need no terminating zero.
JString::JString(std::string_view utf8) : text_(fromUtf8(utf8)) {}

std::string JString::UTF8Representation() const {
    return toUtf8(text_);
}

JString& JString::operator+=(const JString& other) {
    text_ += other.text_;
    return *this;
}
JString& JString::operator+=(const wchar_t* other) {
    if (other != nullptr) text_ += other;
    return *this;
}
JString& JString::operator+=(const char* utf8) {
    if (utf8 != nullptr) text_ += fromUtf8(utf8);
    return *this;
}
JString& JString::operator+=(wchar_t character) {
    text_ += character;
    return *this;
}

JString operator+(const JString& a, const JString& b) {
    JString r = a;
    r += b;
    return r;
}
JString operator+(const JString& a, const wchar_t* b) {
    JString r = a;
    r += b;
    return r;
}
JString operator+(const wchar_t* a, const JString& b) {
    JString r(a);
    r += b;
    return r;
}
JString operator+(const JString& a, const char* b) {
    JString r = a;
    r += b;
    return r;
}
JString operator+(const char* a, const JString& b) {
    JString r(a);
    r += b;
    return r;
}

std::wostream& operator<<(std::wostream& out, const JString& text) {
    return out << text.cstr();
}

}  // namespace ExitGames::Common
