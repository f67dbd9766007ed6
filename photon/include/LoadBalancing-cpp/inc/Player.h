#pragma once

#include <utility>

#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/ToString.h"

namespace ExitGames::LoadBalancing {

// A member of a room as the client last heard of it. Numbers start at 1 (the room's creator)
// and are never reused within a room. The user id is empty unless the room publishes user ids.
class Player : public Common::ToString {
  public:
    Player() = default;
    Player(int number, Common::JString name, Common::JString userID, bool isInactive = false)
        : number_(number),
          name_(std::move(name)),
          userID_(std::move(userID)),
          isInactive_(isInactive) {}

    [[nodiscard]] int getNumber() const { return number_; }
    [[nodiscard]] const Common::JString& getName() const { return name_; }
    [[nodiscard]] const Common::JString& getUserID() const { return userID_; }
    [[nodiscard]] bool getIsInactive() const { return isInactive_; }

    using ToString::toString;
    // "2 Android"; withTypes adds the user id and the inactive mark.
    Common::JString& toString(Common::JString& retStr, bool withTypes = false) const override;

  private:
    int number_ = -1;
    Common::JString name_;
    Common::JString userID_;
    bool isInactive_ = false;
};

}  // namespace ExitGames::LoadBalancing
