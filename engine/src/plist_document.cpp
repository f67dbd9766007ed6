#include "plist_document.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

namespace engine::detail {

namespace {

// Property lists the engine reads are small; anything near libplist's 32-bit length limit is not
// one.
constexpr std::uintmax_t kMaxPlistBytes = 64u * 1024u * 1024u;

// The big-endian number of `width` bytes at `at`; like libplist, only the last 8 of a wider one.
std::optional<std::uint64_t> bigEndianAt(std::string_view bytes, std::uint64_t at,
                                         std::uint64_t width) {
    if (width == 0 || at > bytes.size() || width > bytes.size() - at) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint64_t i = width > 8 ? width - 8 : 0; i < width; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + i)]);
    return value;
}

// What is wrong with the texts of a binary property list, or nothing. libplist 2.2 aborts on an
// assertion when it hands out a dictionary key with a NUL in it (a UTF-16 key), and cuts other
// texts at a NUL without a word, so a file with a NUL in any text is refused before libplist walks
// it. Every text the offset table lists is looked at; one whose bounds do not hold is left for the
// parser to refuse. The texts of a well-formed file never overlap, so together they are never
// longer than the file, which also bounds the work here.
std::optional<std::string> binaryTextProblem(std::string_view bytes) {
    constexpr std::size_t kHeaderBytes = 8;
    constexpr std::size_t kTrailerBytes = 32;
    if (bytes.size() < kHeaderBytes + kTrailerBytes) return std::nullopt;
    const std::size_t trailer = bytes.size() - kTrailerBytes;
    const std::uint64_t offsetWidth = static_cast<std::uint8_t>(bytes[trailer + 6]);
    const std::uint64_t objects = bigEndianAt(bytes, trailer + 8, 8).value_or(0);
    const std::uint64_t table = bigEndianAt(bytes, trailer + 24, 8).value_or(0);
    if (offsetWidth == 0 || table >= bytes.size() ||
        objects > (bytes.size() - table) / offsetWidth) {
        return std::nullopt;
    }
    std::uint64_t textBytes = 0;
    for (std::uint64_t index = 0; index < objects; ++index) {
        const std::optional<std::uint64_t> at =
            bigEndianAt(bytes, table + index * offsetWidth, offsetWidth);
        if (!at || *at >= bytes.size()) continue;
        const auto marker = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(*at)]);
        const unsigned kind = marker >> 4;  // 0x5: ASCII text, 0x6: UTF-16 text
        if (kind != 0x5 && kind != 0x6) continue;
        std::uint64_t count = marker & 0x0fu;
        std::uint64_t start = *at + 1;
        if (count == 0x0f) {  // the count follows as an integer object
            if (start >= bytes.size()) continue;
            const auto countMarker =
                static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(start)]);
            if ((countMarker >> 4) != 0x1) continue;
            const std::uint64_t width = std::uint64_t{1} << (countMarker & 0x0fu);
            const std::optional<std::uint64_t> read = bigEndianAt(bytes, start + 1, width);
            if (!read) continue;
            count = *read;
            start += 1 + width;
        }
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        if (start > bytes.size() || count > (bytes.size() - start) / unit) continue;
        textBytes += count * unit;
        if (textBytes > bytes.size()) return "holds texts that overlap";
        const std::string_view text =
            bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count * unit));
        for (std::size_t i = 0; i < text.size(); i += unit) {
            if (text[i] == '\0' && (unit == 1 || text[i + 1] == '\0'))
                return "holds a text with a NUL character";
        }
    }
    return std::nullopt;
}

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
    // plist_from_memory tells binary ("bplist00") from XML by the header.
    std::optional<std::string> problem;
    if (bytes.starts_with("bplist00"))
        problem = binaryTextProblem(bytes);
    else if (bytes.find('\0') != std::string::npos)
        problem = "holds a NUL byte";
    if (problem) {
        error = "'" + fullPath + "' is not a valid property list: it " + *problem;
        return std::nullopt;
    }
    plist_t root = nullptr;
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
