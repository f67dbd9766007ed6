/*
 * Picks a Content-Type from the name alone, by searching a fixed table for the lowercased
 * extension.
 */
#include "WebContentType.h"

#include <array>
#include <string>
#include <utility>

namespace trelline::server {

// The returned view points at a string literal, so it stays valid after the call.
std::string_view contentTypeFor(const std::filesystem::path& file) {
    // Keep the count equal to the rows: a spare empty pair would match a file without an extension
    // and give it an empty type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "application/javascript"},
        {".mjs", "application/javascript"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".xml", "application/xml"},
        {".plist", "application/xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff2", "font/woff2"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
    }};
    // Just the last extension counts: "app.js.map" gives ".map".
    std::string extension = file.extension().string();
    // Lowered by hand for ASCII letters, so the locale has no say.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return type;
    }
    return "application/octet-stream";
}

}  // namespace trelline::server
