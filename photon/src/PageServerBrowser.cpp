// useServerOfPage (PageServer.h) in the browser: the page's address from its location.
#include <emscripten/emscripten.h>

#include "trelline/photon/PageServer.h"
#include "trelline/photon/ServerUrl.h"

namespace trelline::photon {

PageServerSetting useServerOfPage() {
    // The text stays valid until the next call of emscripten_run_script_string.
    const char* location = emscripten_run_script_string("String(window.location.href)");
    const PageServerSetting setting = serverForPage(location != nullptr ? location : "");
    setServerUrl(setting.url);
    setInsecureConnectionsAllowed(setting.allowInsecure);
    return setting;
}

}  // namespace trelline::photon
