#pragma once

// What the TLS module (photon/tls, a library loaded on the first wss:// link) offers the room
// client. The module keeps its own I/O world; only the types named here cross between the two,
// all standard-library types and abstract classes. Any change to them, to TransportEvent, Link or
// ParsedServerUrl changes kTlsModuleInterface, so a module from another build is refused.
#include <deque>
#include <memory>
#include <string>

#include "Link.h"
#include "trelline/photon/ServerUrl.h"

namespace ExitGames::LoadBalancing::detail {

inline constexpr int kTlsModuleInterface = 1;
// The module's file name, and the C names of its two entry points.
inline constexpr const char* kTlsModuleFileName = "trelline-tls.so";
inline constexpr const char* kTlsModuleInterfaceSymbol = "trelline_tls_interface";
inline constexpr const char* kTlsModuleFactorySymbol = "trelline_tls_make_links";

// The wss:// links of one connection, with the TLS settings they share (the system's trust store,
// TLS 1.2 or newer, the peer always verified) and the I/O context they run on.
class TlsLinks {
  public:
    TlsLinks() = default;
    virtual ~TlsLinks() = default;
    TlsLinks(const TlsLinks&) = delete;
    TlsLinks& operator=(const TlsLinks&) = delete;

    // A link to `url`, not yet started, reporting into `events` (which must outlive it and be
    // touched only on the polling thread). `where` is the URL as its reports name it.
    virtual std::shared_ptr<Link> makeLink(std::deque<TransportEvent>& events,
                                           const trelline::photon::ParsedServerUrl& url,
                                           const std::string& where) = 0;
    // Runs whatever I/O of these links is ready, without waiting.
    virtual void poll() = 0;
};

// trelline_tls_interface(): the kTlsModuleInterface the module was built with.
using TlsModuleInterfaceFunction = int (*)();
// trelline_tls_make_links(error): new links (delete to release them), or null with `error` set.
using TlsModuleFactoryFunction = TlsLinks* (*)(std::string& error);

}  // namespace ExitGames::LoadBalancing::detail
