/*
 * Keeps one map from identifier to text, and since GetInstance runs the language check before
 * handing the table out, a GetString chained onto it reads the current language.
 */
#include "gui/LocManager.h"

#include "engine/file_utils.h"
#include "engine/log.h"

namespace gui {

LocManager* LocManager::GetInstance() {
    static LocManager* instance = new LocManager();  // lives until the process ends
    instance->updateLang();
    return instance;
}

void LocManager::updateLang() {
    const std::string word = engine::deviceLanguage() == "es" ? "spanish" : "english";
    const std::string file = word + ".plist";
    if (isLangUpdated(file)) return;
    // Emptied before the load because initLocMap uses emplace, which keeps an existing key:
    // without this the old language's texts would stay.
    locMap.clear();
    initLocMap(file);
    // Recorded even when the load failed, so a missing file is logged once per language change and
    // not on each GetInstance.
    currentLangFile = file;
}

bool LocManager::isLangUpdated(std::string file) const {
    return file == currentLangFile;
}

void LocManager::initLocMap(std::string file) {
    const std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(file);
    if (fullPath.empty()) {
        engine::logError("LocManager", "text table " + file + " is not in the search path");
        return;
    }
    std::string error;
    const auto table = engine::plist::readStringDictionary(fullPath, &error);
    if (!table) {
        engine::logError("LocManager", "text table " + fullPath + " unreadable: " + error);
        return;
    }
    for (const auto& [identifier, text] : *table) locMap.emplace(identifier, getstdstring(text));
}

std::string LocManager::GetString(const std::string& identifier) {
    return locMap[identifier];
}

}  // namespace gui
