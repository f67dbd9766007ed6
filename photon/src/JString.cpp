#include "Common-cpp/inc/JString.h"

#include <ostream>

namespace ExitGames::Common {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8, replacing each malformed sequence by U+FFFD.
std::wstring fromUtf8(std::string_view in) {
    std::wstring out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        bool ok = in.size() - i > extra;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(in[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (ok) ok = cp >= kMinimum[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return out;
}

std::string toUtf8(const std::wstring& in) {
    std::string out;
    out.reserve(in.size());
    for (wchar_t w : in) {
        auto cp = static_cast<char32_t>(w);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace

JString::JString(const wchar_t* text) : text_(text != nullptr ? text : L"") {}
JString::JString(const char* utf8) : text_(utf8 != nullptr ? fromUtf8(utf8) : std::wstring()) {}
JString::JString(std::wstring text) : text_(std::move(text)) {}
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
