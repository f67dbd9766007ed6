#pragma once
// The calls from web_settings.cpp into its page code (web_settings.js, linked with --js-library).
// Each returns at once; the asynchronous work is polled for.

extern "C" {

// Mounts IndexedDB-backed storage at `folder` (made when missing) and starts reading what earlier
// visits stored there.
void trelline_settings_open(const char* folder);
// 0 while reading, 1 once the folder holds what was stored, -1 when it could not be read (or
// mounted).
int trelline_settings_state();
// The last error in words, cut to `size` bytes with its terminating NUL.
void trelline_settings_error(char* buffer, int size);
// Starts writing the folder to IndexedDB (after the one under way, if any).
void trelline_settings_store();
}
