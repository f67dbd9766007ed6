#pragma once
// What the page's address and the browser say, for a program's start-up in the browser (a
// desktop program reads the same from its command line and environment).
#include <optional>
#include <string>

namespace engine::web {

// The value of the query parameter `name` of the page's address ("?lang=es" -> "es"), or nothing
// when there is no such parameter.
std::optional<std::string> pageParameter(const std::string& name);
// The browser's preferred language as it gives it ("es-ES").
std::string browserLanguage();
// The host name of the page's address ("example.org", "127.0.0.1"; empty for a file:// page).
std::string pageHost();

}  // namespace engine::web
