#pragma once

#include "Common-cpp/inc/Types.h"
#include "LoadBalancing-cpp/inc/Constants.h"

namespace ExitGames::LoadBalancing {

// Where and how a custom event goes. This layer delivers to a receiver group (OTHERS or ALL) of
// the sender's room; the channel is carried to the receivers unchanged. Caching, target lists,
// interest groups, web flags and cache slices are not offered: opRaiseEvent refuses options
// that set them.
class RaiseEventOptions {
  public:
    explicit RaiseEventOptions(nByte channelID = 0, nByte eventCaching = EventCache::DO_NOT_CACHE,
                               const int* targetPlayers = nullptr, short numTargetPlayers = 0,
                               nByte receiverGroup = ReceiverGroup::OTHERS, nByte interestGroup = 0,
                               nByte webFlags = 0, int cacheSliceIndex = 0)
        : channelID_(channelID),
          eventCaching_(eventCaching),
          hasTargetPlayers_(targetPlayers != nullptr && numTargetPlayers > 0),
          receiverGroup_(receiverGroup),
          interestGroup_(interestGroup),
          webFlags_(webFlags),
          cacheSliceIndex_(cacheSliceIndex) {}

    RaiseEventOptions& setChannelID(nByte v) {
        channelID_ = v;
        return *this;
    }
    RaiseEventOptions& setReceiverGroup(nByte v) {
        receiverGroup_ = v;
        return *this;
    }

    [[nodiscard]] nByte getChannelID() const { return channelID_; }
    [[nodiscard]] nByte getEventCaching() const { return eventCaching_; }
    [[nodiscard]] bool getHasTargetPlayers() const { return hasTargetPlayers_; }
    [[nodiscard]] nByte getReceiverGroup() const { return receiverGroup_; }
    [[nodiscard]] nByte getInterestGroup() const { return interestGroup_; }
    [[nodiscard]] nByte getWebFlags() const { return webFlags_; }
    [[nodiscard]] int getCacheSliceIndex() const { return cacheSliceIndex_; }

  private:
    nByte channelID_;
    nByte eventCaching_;
    bool hasTargetPlayers_;
    nByte receiverGroup_;
    nByte interestGroup_;
    nByte webFlags_;
    int cacheSliceIndex_;
};

}  // namespace ExitGames::LoadBalancing
