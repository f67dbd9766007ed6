#pragma once

#include "Common-cpp/inc/JString.h"

namespace ExitGames::LoadBalancing {

// Who the client says it is. The user id travels to the server with the connect request and is
// shown to other players of a room created with publishUserID; empty means none.
class AuthenticationValues {
  public:
    AuthenticationValues() = default;

    AuthenticationValues& setUserID(const Common::JString& userID) {
        userID_ = userID;
        return *this;
    }
    [[nodiscard]] const Common::JString& getUserID() const { return userID_; }

  private:
    Common::JString userID_;
};

}  // namespace ExitGames::LoadBalancing
