#pragma once
// An owned libplist tree read from a file (XML or binary), shared by the property-list readers.
#include <plist/plist.h>

#include <optional>
#include <string>

namespace engine::detail {

class PlistDocument {
  public:
    // Reads and parses `fullPath`. Empty with `error` set when the file is missing, unreadable or
    // not a property list.
    static std::optional<PlistDocument> read(const std::string& fullPath, std::string& error);

    PlistDocument(PlistDocument&& other) noexcept : root_(other.root_) { other.root_ = nullptr; }
    PlistDocument& operator=(PlistDocument&&) = delete;
    PlistDocument(const PlistDocument&) = delete;
    PlistDocument& operator=(const PlistDocument&) = delete;
    ~PlistDocument();

    [[nodiscard]] plist_t root() const { return root_; }

  private:
    explicit PlistDocument(plist_t root) : root_(root) {}
    plist_t root_;
};

// Entry `key` of a dictionary node as text, or empty when absent or not a string.
std::optional<std::string> plistString(plist_t dict, const char* key);
// Entry `key` of a dictionary node as a whole number (integer or integral real), or empty.
std::optional<long long> plistInteger(plist_t dict, const char* key);

}  // namespace engine::detail
