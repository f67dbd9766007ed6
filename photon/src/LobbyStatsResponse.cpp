/*
 * Renders one lobby statistics entry as a single line of text in braces, replacing what the
 * caller's string held and returning that same string.
 */
#include "LoadBalancing-cpp/inc/LobbyStatsResponse.h"

namespace ExitGames::LoadBalancing {

Common::JString& LobbyStatsResponse::toString(Common::JString& retStr, bool) const {
    retStr = Common::JString(L"{name=\"") + name_ + L"\", type=";
    retStr += static_cast<int>(type_);
    retStr += L", peers=";
    retStr += peerCount_;
    retStr += L", rooms=";
    retStr += roomCount_;
    retStr += L"}";
    return retStr;
}

}  // namespace ExitGames::LoadBalancing
