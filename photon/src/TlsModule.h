#pragma once

// Finding and loading the TLS module (photon/tls): wss:// links live in a library of their own,
// loaded on the first wss:// link and kept loaded, so a program that only ever opens ws:// links
// never maps OpenSSL. It is looked for in fixed places only, never in the current folder or
// through the environment.
#include <string>
#include <vector>

#include "TlsModuleInterface.h"

namespace ExitGames::LoadBalancing::detail {

// The module as found, or why not.
struct TlsModule {
    TlsModuleFactoryFunction makeLinks = nullptr;  // null when no module could be loaded
    std::string path;                              // the file it was loaded from
    std::string error;                             // otherwise: every place tried, and why not
};

// The places looked in, in order: the folder of the binary holding the room client (the
// program, or the game's shared library), ../lib/trelline beside it (the installed layout:
// /usr/games/trelline and /usr/lib/trelline/), then the build tree's module folder when the
// build has tests.
[[nodiscard]] std::vector<std::string> tlsModuleFolders();

// Loads kTlsModuleFileName from the first of `folders` holding a module of this client's
// interface. A module loaded stays loaded. Never throws; a file that is missing, is not a
// library or is another build's module is passed over and named in the error.
[[nodiscard]] TlsModule loadTlsModule(const std::vector<std::string>& folders);

// The process's module: loaded from tlsModuleFolders() on the first call (from any thread),
// the outcome kept for the life of the process.
[[nodiscard]] const TlsModule& tlsModule();

}  // namespace ExitGames::LoadBalancing::detail
