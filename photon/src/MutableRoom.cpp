/*
 * Describes a room by its name and its current and maximum player counts, as in "duel 2/4", adding
 * the player numbers when types are wanted.
 */
#include "LoadBalancing-cpp/inc/MutableRoom.h"

namespace ExitGames::LoadBalancing {

Common::JString& MutableRoom::toString(Common::JString& retStr, bool withTypes) const {
    retStr = name_ + L" ";
    retStr += static_cast<int>(getPlayerCount());
    retStr += L"/";
    retStr += static_cast<int>(maxPlayers_);
    if (withTypes) retStr += Common::JString(L" players ") + playerNumbers_.toString();
    return retStr;
}

}  // namespace ExitGames::LoadBalancing
