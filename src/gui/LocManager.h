#pragma once
// The table of texts in the device language: "spanish.plist" on Spanish devices, "english.plist"
// everywhere else, read from the resource search path.
//
// Every GetInstance checks the device language again and reloads the table only when the language
// (and so the file) changed, so a change of language shows with the next text written.
#include <map>
#include <string>

namespace gui {

class LocManager {
  public:
    // The process-wide table, made empty on first use, brought up to the device language.
    static LocManager* GetInstance();

    LocManager(const LocManager&) = delete;
    LocManager& operator=(const LocManager&) = delete;

    // Loads the table file of the device language unless it is the one loaded last.
    void updateLang();
    // True when `file` is the table file loaded last.
    [[nodiscard]] bool isLangUpdated(std::string file) const;
    // Adds every entry of the dictionary in `file` (a name in the search path); an identifier
    // already present keeps its first text. A missing or unreadable file is logged and adds
    // nothing.
    void initLocMap(std::string file);
    // The text for `identifier`; an unknown one gives an empty text (and an empty entry from then
    // on).
    std::string GetString(const std::string& identifier);
    // The characters of a text read from a table file.
    static std::string getstdstring(const std::string& text) { return text; }

  private:
    LocManager() = default;

    std::string currentLangFile;
    std::map<std::string, std::string> locMap;
};

}  // namespace gui
