/*
 * Gives each peer its own connection, with both constructor and destructor defined where
 * Connection's header is included.
 */
#include "LoadBalancing-cpp/inc/Peer.h"

#include "Connection.h"

namespace ExitGames::LoadBalancing {

Peer::Peer() : connection_(std::make_unique<detail::Connection>()) {}

Peer::~Peer() = default;

}  // namespace ExitGames::LoadBalancing
