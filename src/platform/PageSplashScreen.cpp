// In the browser the page is the host: its loading notice goes with the game's first frame
// (engine::runWeb), so by the time a screen asks there is no splash screen left to take away.
#include "platform/HostBridge.h"

extern "C" {

void removeSplashScreen() {}

}  // extern "C"
