#include "plist_document.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>

namespace engine::detail {

namespace {

// Property lists the engine reads are small; anything near libplist's 32-bit length limit is not
// one.
constexpr std::uintmax_t kMaxPlistBytes = 64u * 1024u * 1024u;

}  // namespace

std::optional<PlistDocument> PlistDocument::read(const std::string& fullPath, std::string& error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        error = "cannot open '" + fullPath + "'";
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + fullPath + "'";
        return std::nullopt;
    }
    if (bytes.empty()) {
        error = "'" + fullPath + "' is empty, expected a property list";
        return std::nullopt;
    }
    if (bytes.size() > kMaxPlistBytes) {
        error = "'" + fullPath + "' is too large for a property list";
        return std::nullopt;
    }
    plist_t root = nullptr;
    // plist_from_memory tells binary ("bplist00") from XML by the header.
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        error = "'" + fullPath + "' is not a valid XML or binary property list";
        return std::nullopt;
    }
    return PlistDocument(root);
}

PlistDocument::~PlistDocument() {
    if (root_ != nullptr) plist_free(root_);
}

std::optional<std::string> plistString(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (text == nullptr) return std::string();
    return std::string(text, static_cast<std::size_t>(length));
}

std::optional<long long> plistInteger(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // libplist keeps negative integers as their two's-complement bit pattern.
            return static_cast<long long>(value);
        }
        case PLIST_REAL: {
            double value = 0.0;
            plist_get_real_val(node, &value);
            if (!std::isfinite(value) || std::trunc(value) != value ||
                std::fabs(value) > static_cast<double>(std::numeric_limits<int>::max())) {
                return std::nullopt;
            }
            return static_cast<long long>(value);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace engine::detail
