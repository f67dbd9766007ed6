/*
 * Fetches the page's address parameter, language and host, copying each malloc'd answer into a
 * std::string and freeing the original in adopt, so callers own plain strings.
 */
#include "engine/web_page.h"

#include <cstdlib>

#include "web_page_calls.h"

namespace engine::web {

namespace {

// Takes a text the page made with malloc.
std::optional<std::string> adopt(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    std::free(text);
    return copy;
}

}  // namespace

std::optional<std::string> pageParameter(const std::string& name) {
    return adopt(trelline_web_page_parameter(name.c_str()));
}

std::string browserLanguage() {
    // A null answer falls back to English.
    return adopt(trelline_web_page_language()).value_or("en");
}

std::string pageHost() {
    return adopt(trelline_web_page_host()).value_or("");
}

}  // namespace engine::web
