#pragma once

#include "Common-cpp/inc/Types.h"

namespace ExitGames::LoadBalancing {

using Common::nByte;

namespace ConnectionProtocol {
// WebSocket with binary frames: the only transport of this layer.
constexpr nByte DEFAULT = 0;
}  // namespace ConnectionProtocol

namespace RegionSelectionMode {
// The client reports the server's region list through Listener::onAvailableRegions and waits
// for Client::selectRegion.
constexpr nByte DEFAULT = 0;
}  // namespace RegionSelectionMode

namespace ServerType {
// Connect to the server's front door: region list first, then the chosen region.
constexpr nByte NAME_SERVER = 0;
}  // namespace ServerType

namespace MatchmakingMode {
// A random join takes the oldest matching open room.
constexpr nByte FILL_ROOM = 0;
}  // namespace MatchmakingMode

namespace LobbyType {
constexpr nByte DEFAULT = 0;
}  // namespace LobbyType

namespace DirectMode {
// Events travel through the server.
constexpr nByte NONE = 0;
}  // namespace DirectMode

namespace ReceiverGroup {
// Every other active player in the room; the sender does not receive its own event.
constexpr nByte OTHERS = 0;
// Every active player in the room, the sender included.
constexpr nByte ALL = 1;
}  // namespace ReceiverGroup

namespace EventCache {
constexpr nByte DO_NOT_CACHE = 0;
}  // namespace EventCache

}  // namespace ExitGames::LoadBalancing
