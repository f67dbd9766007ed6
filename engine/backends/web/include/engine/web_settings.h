#pragma once
// The settings store (engine/key_value_store.h) kept across visits of the page. Its folder is on
// the browser's IndexedDB-backed file system: what was stored there is read back before the game
// starts, and the folder is written out again after every save. The store saves as on the
// desktop (a temporary file renamed over the old one), and a corrupt file is set aside the same
// way (engine/file_set_aside.h, by renaming: the browser's file system has no hard links).
#include <filesystem>

namespace engine::web {

// Points the settings store at `folder`/settings.json and starts reading what earlier visits
// stored in the folder; the page goes on meanwhile.
void startLastingSettings(const std::filesystem::path& folder);

// False while the stored files are still being read. Once true, the settings store has read its
// file (again, if it was made earlier), and saves are stored in the browser. When the browser
// would not give its storage (a private window may refuse IndexedDB), one log line says so and the
// settings last as long as the page.
bool lastingSettingsReady();

}  // namespace engine::web
