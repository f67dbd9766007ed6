/*
 * Describes a player by number and name, adding the user ID and a mark for inactive players only
 * when types are wanted.
 */
#include "LoadBalancing-cpp/inc/Player.h"

namespace ExitGames::LoadBalancing {

Common::JString& Player::toString(Common::JString& retStr, bool withTypes) const {
    retStr = Common::JString();
    retStr += number_;
    retStr += Common::JString(L" ") + name_;
    if (withTypes) {
        retStr += Common::JString(L" userID=") + userID_;
        if (isInactive_) retStr += L" (inactive)";
    }
    return retStr;
}

}  // namespace ExitGames::LoadBalancing
