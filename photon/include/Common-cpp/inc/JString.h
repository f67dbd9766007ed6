#pragma once

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace ExitGames::Common {

// A wide-character text value. It holds UTF-32 code points (wchar_t on this platform) and
// converts to and from UTF-8 at the edges; invalid UTF-8 input becomes U+FFFD, never an error.
class JString {
  public:
    JString() = default;
    JString(const wchar_t* text);  // NOLINT(google-explicit-constructor): literals read naturally
    JString(const char* utf8);     // NOLINT(google-explicit-constructor)
    JString(std::wstring text);    // NOLINT(google-explicit-constructor)
    explicit JString(std::string_view utf8);

    // The text as a null-terminated wide string, valid until this object is changed or destroyed.
    [[nodiscard]] const wchar_t* cstr() const { return text_.c_str(); }
    [[nodiscard]] std::size_t length() const { return text_.size(); }
    [[nodiscard]] bool isEmpty() const { return text_.empty(); }
    [[nodiscard]] const std::wstring& wstring() const { return text_; }
    [[nodiscard]] std::string UTF8Representation() const;

    JString& operator+=(const JString& other);
    JString& operator+=(const wchar_t* other);
    JString& operator+=(const char* utf8);
    JString& operator+=(wchar_t character);
    // Appends the decimal text of a whole number ("s" + 12 gives "s12").
    template <typename I>
    requires std::integral<I> &&
        (!std::same_as<I, bool>)&&(!std::same_as<I, char>)&&(!std::same_as<I, wchar_t>)&&(
            !std::same_as<I, char8_t>)&&(!std::same_as<I, char16_t>)&&(!std::same_as<I, char32_t>)
            JString&
            operator+=(I number) {
        text_ += std::to_wstring(number);
        return *this;
    }

    friend bool operator==(const JString& a, const JString& b) { return a.text_ == b.text_; }
    // compare(), not <=> on the strings: the browser build's standard library (emscripten's
    // libc++) has no <=> for std::basic_string.
    friend std::strong_ordering operator<=>(const JString& a, const JString& b) {
        return a.text_.compare(b.text_) <=> 0;
    }

  private:
    std::wstring text_;
};

JString operator+(const JString& a, const JString& b);
JString operator+(const JString& a, const wchar_t* b);
JString operator+(const wchar_t* a, const JString& b);
JString operator+(const JString& a, const char* b);
JString operator+(const char* a, const JString& b);

template <typename I>
requires requires(JString s, I n) {
    s += n;
} && std::integral<I> JString operator+(const JString& a, I number) {
    JString result = a;
    result += number;
    return result;
}

std::wostream& operator<<(std::wostream& out, const JString& text);

}  // namespace ExitGames::Common
