#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/ToString.h"

namespace ExitGames::Common {

namespace detail {
// Appends the text of one element: numbers in decimal, texts as they are, and anything with a
// toString(JString&, bool) member through that.
inline void appendText(JString& out, const JString& value, bool) {
    out += value;
}
template <typename T>
requires requires(JString s, T v) {
    s += v;
}
void appendText(JString& out, const T& value, bool) {
    out += value;
}
template <typename T>
requires requires(const T& v, JString& s) {
    v.toString(s, true);
}
void appendText(JString& out, const T& value, bool withTypes) {
    JString text;
    out += value.toString(text, withTypes);
}
}  // namespace detail

// An ordered list of values. Index access is checked: an index outside 0..getSize()-1 throws
// std::out_of_range rather than reading past the end.
template <typename T>
class JVector : public ToString {
  public:
    JVector() = default;
    JVector(std::initializer_list<T> elements) : elements_(elements) {}

    [[nodiscard]] unsigned int getSize() const {
        return static_cast<unsigned int>(elements_.size());
    }
    [[nodiscard]] bool isEmpty() const { return elements_.empty(); }
    [[nodiscard]] const T& getElementAt(unsigned int index) const { return elements_.at(index); }
    [[nodiscard]] const T& operator[](unsigned int index) const { return elements_.at(index); }
    [[nodiscard]] bool contains(const T& element) const {
        for (const T& e : elements_)
            if (e == element) return true;
        return false;
    }

    void addElement(T element) { elements_.push_back(std::move(element)); }
    void removeAllElements() { elements_.clear(); }

    [[nodiscard]] auto begin() const { return elements_.begin(); }
    [[nodiscard]] auto end() const { return elements_.end(); }

    using ToString::toString;
    // "[a, b, c]"; an empty list gives "[]".
    JString& toString(JString& retStr, bool withTypes = false) const override {
        retStr = L"[";
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            if (i > 0) retStr += L", ";
            detail::appendText(retStr, elements_[i], withTypes);
        }
        retStr += L"]";
        return retStr;
    }

    friend bool operator==(const JVector& a, const JVector& b) {
        return a.elements_ == b.elements_;
    }

  private:
    std::vector<T> elements_;
};

}  // namespace ExitGames::Common
