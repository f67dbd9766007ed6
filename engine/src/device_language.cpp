// The device language, as the two- or three-letter code the game picks its text table by.
#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/file_utils.h"

namespace engine {

namespace {

std::string& languageOverride() {
    static std::string code;
    return code;
}

// "es_ES.UTF-8" -> "es", "pt-BR" -> "pt", "de@euro" -> "de"; "C", "POSIX" and anything that does
// not start with a language code -> empty.
std::string languageCodeOf(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        if (std::isalpha(static_cast<unsigned char>(c)) == 0) return {};
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (code.size() < 2 || code.size() > 3) return {};
    return code;
}

}  // namespace

// POSIX order: LC_ALL wins over LC_MESSAGES, which wins over LANG; an empty variable counts as
// unset.
std::string deviceLanguage() {
    if (!languageOverride().empty()) {
        std::string code = languageCodeOf(languageOverride());
        return code.empty() ? "en" : code;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string code = languageCodeOf(value);
        return code.empty() ? "en" : code;
    }
    return "en";
}

void setDeviceLanguageOverride(const std::string& code) {
    languageOverride() = code;
}

}  // namespace engine
