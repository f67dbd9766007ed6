#pragma once

#include <filesystem>
#include <string_view>

namespace trelline::server {

// The Content-Type of a served file, by its extension in any case: the page's own kinds
// (text/html, application/javascript, application/wasm, application/octet-stream for the packed
// .data file), pictures, fonts and sounds; application/octet-stream for anything else.
[[nodiscard]] std::string_view contentTypeFor(const std::filesystem::path& file);

}  // namespace trelline::server
