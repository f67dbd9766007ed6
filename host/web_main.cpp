// trelline.html: the game in a browser page. The page's address carries what the desktop
// program's command line does: ?lang=en|es (default: the browser's language), ?theme=chalk|neon
// (default: chalk), and the room server (trelline/photon/PageServer.h: ?server=ws://HOST:PORT,
// else the page's own host).
#include <optional>
#include <string>

#include "DesktopGameApp.h"
#include "core/GameTypes.h"
#include "engine/log.h"
#include "engine/web_page.h"
#include "engine/web_runner.h"
#include "trelline/photon/PageServer.h"

namespace {

constexpr const char* kTag = "trelline";

core::THEME_TYPE themeOfPage() {
    const std::optional<std::string> theme = engine::web::pageParameter("theme");
    if (!theme || *theme == "chalk") return core::CHALK;
    if (*theme == "neon") return core::NEON;
    engine::logWarning(kTag, "theme expects chalk or neon, got '" + *theme + "'; using chalk");
    return core::CHALK;
}

}  // namespace

int main() {
    const trelline::photon::PageServerSetting server = trelline::photon::useServerOfPage();
    if (!server.problem.empty()) engine::logWarning(kTag, server.problem);
    engine::logInfo(kTag, "using the room server at " + server.url);
    // The same start-up as the desktop program's: the theme first, then the game's own. It lives
    // as long as the page.
    static host::DesktopGameApp app(themeOfPage());
    engine::WebOptions options;
    options.language = engine::web::pageParameter("lang").value_or(engine::web::browserLanguage());
    engine::runWeb(app, options);
    return 0;
}
