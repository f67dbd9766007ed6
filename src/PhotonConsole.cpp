/*
 * Converts progress text to UTF-8 and then discards it, through one shared console.
 */
#include "PhotonConsole.h"

PhotonConsole* PhotonConsole::get() {
    // Never deleted, so objects destroyed at process exit can still use the pointer.
    static PhotonConsole* const console = new PhotonConsole();
    return console;
}

void PhotonConsole::write(const ExitGames::Common::JString& str) {
    std::string text = str.UTF8Representation();
    log(text);
}

void PhotonConsole::writeLine(const ExitGames::Common::JString& str) {
    std::string text = str.UTF8Representation();
    log(text);
}

void PhotonConsole::update() {}

// Progress lines have no destination in this game.
void PhotonConsole::log(std::string& /*text*/) {}
