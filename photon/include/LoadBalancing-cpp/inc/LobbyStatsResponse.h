#pragma once

#include <utility>

#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/ToString.h"
#include "Common-cpp/inc/Types.h"

namespace ExitGames::LoadBalancing {

// The statistics of one lobby: how many players are inside its rooms and how many rooms it has.
// This server has one lobby per application version and region: name "", type 0.
class LobbyStatsResponse : public Common::ToString {
  public:
    LobbyStatsResponse() = default;
    LobbyStatsResponse(Common::JString name, Common::nByte type, int peerCount, int roomCount)
        : name_(std::move(name)), type_(type), peerCount_(peerCount), roomCount_(roomCount) {}

    [[nodiscard]] const Common::JString& getName() const { return name_; }
    [[nodiscard]] Common::nByte getType() const { return type_; }
    [[nodiscard]] int getPeerCount() const { return peerCount_; }
    [[nodiscard]] int getRoomCount() const { return roomCount_; }

    using ToString::toString;
    // "{name="", type=0, peers=2, rooms=1}"
    Common::JString& toString(Common::JString& retStr, bool withTypes = false) const override;

    friend bool operator==(const LobbyStatsResponse& a, const LobbyStatsResponse& b) {
        return a.name_ == b.name_ && a.type_ == b.type_ && a.peerCount_ == b.peerCount_ &&
               a.roomCount_ == b.roomCount_;
    }

  private:
    Common::JString name_;
    Common::nByte type_ = 0;
    int peerCount_ = 0;
    int roomCount_ = 0;
};

}  // namespace ExitGames::LoadBalancing
