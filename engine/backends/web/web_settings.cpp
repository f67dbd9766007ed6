#include "engine/web_settings.h"

#include <cstdlib>
#include <string>

#include "engine/key_value_store.h"
#include "engine/log.h"
#include "web_settings_calls.h"

namespace engine::web {

namespace {

constexpr const char* kTag = "settings";

enum class Phase { NotStarted, Reading, Ready };

// The page has one settings folder; its phase lives as long as the page.
Phase g_phase = Phase::NotStarted;
std::filesystem::path g_folder;

std::string lastError() {
    char buffer[512] = {};
    trelline_settings_error(buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

}  // namespace

void startLastingSettings(const std::filesystem::path& folder) {
    g_folder = folder;
    g_phase = Phase::Reading;
    // Where KeyValueStore::defaultPath looks, for a store made from here on.
    ::setenv("TRELLINE_CONFIG_DIR", folder.c_str(), 1);
    trelline_settings_open(folder.c_str());
}

bool lastingSettingsReady() {
    if (g_phase != Phase::Reading) return true;
    const int state = trelline_settings_state();
    if (state == 0) return false;
    g_phase = Phase::Ready;
    KeyValueStore::resetInstance(g_folder / "settings.json");
    if (state < 0) {
        logWarning(kTag, "the browser keeps no settings for this page (" + lastError() +
                             "); they last until the page is closed");
        return true;
    }
    KeyValueStore* store = KeyValueStore::getInstance();
    store->setSavedCallback([] { trelline_settings_store(); });
    // Reading may have set a corrupt file aside: that is stored too.
    trelline_settings_store();
    logInfo(kTag, "settings kept in the browser, in " + g_folder.string());
    return true;
}

}  // namespace engine::web
