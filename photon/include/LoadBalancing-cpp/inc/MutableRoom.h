#pragma once

#include <utility>

#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/JVector.h"
#include "Common-cpp/inc/ToString.h"
#include "Common-cpp/inc/Types.h"

namespace ExitGames::LoadBalancing {

// The room the client is in, as last reported by the server. Outside a room every field is
// empty (name "", no players, maxPlayers 0).
class MutableRoom : public Common::ToString {
  public:
    MutableRoom() = default;
    MutableRoom(Common::JString name, Common::nByte maxPlayers, int localPlayerNr)
        : name_(std::move(name)), maxPlayers_(maxPlayers), localPlayerNr_(localPlayerNr) {}

    [[nodiscard]] const Common::JString& getName() const { return name_; }
    [[nodiscard]] Common::nByte getMaxPlayers() const { return maxPlayers_; }
    // Active players, the local one included.
    [[nodiscard]] Common::nByte getPlayerCount() const {
        return static_cast<Common::nByte>(playerNumbers_.getSize());
    }
    [[nodiscard]] const Common::JVector<int>& getPlayerNumbers() const { return playerNumbers_; }
    [[nodiscard]] int getLocalPlayerNumber() const { return localPlayerNr_; }

    void setPlayerNumbers(Common::JVector<int> numbers) { playerNumbers_ = std::move(numbers); }

    using ToString::toString;
    // "name players/max"
    Common::JString& toString(Common::JString& retStr, bool withTypes = false) const override;

  private:
    Common::JString name_;
    Common::nByte maxPlayers_ = 0;
    int localPlayerNr_ = -1;
    Common::JVector<int> playerNumbers_;
};

}  // namespace ExitGames::LoadBalancing
