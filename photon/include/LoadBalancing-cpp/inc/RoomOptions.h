#pragma once

#include "Common-cpp/inc/Hashtable.h"
#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/JVector.h"
#include "LoadBalancing-cpp/inc/Constants.h"

namespace ExitGames::LoadBalancing {

// How a new room behaves. Times are milliseconds. The server caps maxPlayers and both
// time-to-live values at its own limits. This layer supports no custom or lobby-listed
// properties, named lobbies, lobby types, plug-ins or direct mode: opCreateRoom refuses options
// that set any of them (see Client).
class RoomOptions {
  public:
    // maxPlayers 0 asks for the server's largest room. playerTtl is how long the seat of a player
    // whose connection dropped is kept (negative: as long as the server allows); emptyRoomTtl is
    // how long a room with nobody active in it lives on.
    explicit RoomOptions(bool isVisible = true, bool isOpen = true, nByte maxPlayers = 0,
                         const Common::Hashtable& customRoomProperties = Common::Hashtable(),
                         const Common::JVector<Common::JString>& propsListedInLobby =
                             Common::JVector<Common::JString>(),
                         const Common::JString& lobbyName = Common::JString(),
                         nByte lobbyType = LobbyType::DEFAULT, int playerTtl = 0,
                         int emptyRoomTtl = 0, bool suppressRoomEvents = false,
                         const Common::JVector<Common::JString>* plugins = nullptr,
                         bool publishUserID = false, nByte directMode = DirectMode::NONE)
        : isVisible_(isVisible),
          isOpen_(isOpen),
          maxPlayers_(maxPlayers),
          customRoomProperties_(customRoomProperties),
          propsListedInLobby_(propsListedInLobby),
          lobbyName_(lobbyName),
          lobbyType_(lobbyType),
          playerTtl_(playerTtl),
          emptyRoomTtl_(emptyRoomTtl),
          suppressRoomEvents_(suppressRoomEvents),
          hasPlugins_(plugins != nullptr && !plugins->isEmpty()),
          publishUserID_(publishUserID),
          directMode_(directMode) {}

    RoomOptions& setIsVisible(bool v) { return set(isVisible_, v); }
    RoomOptions& setIsOpen(bool v) { return set(isOpen_, v); }
    RoomOptions& setMaxPlayers(nByte v) { return set(maxPlayers_, v); }
    RoomOptions& setPlayerTtl(int v) { return set(playerTtl_, v); }
    RoomOptions& setEmptyRoomTtl(int v) { return set(emptyRoomTtl_, v); }
    RoomOptions& setSuppressRoomEvents(bool v) { return set(suppressRoomEvents_, v); }
    RoomOptions& setPublishUserID(bool v) { return set(publishUserID_, v); }

    [[nodiscard]] bool getIsVisible() const { return isVisible_; }
    [[nodiscard]] bool getIsOpen() const { return isOpen_; }
    [[nodiscard]] nByte getMaxPlayers() const { return maxPlayers_; }
    [[nodiscard]] const Common::Hashtable& getCustomRoomProperties() const {
        return customRoomProperties_;
    }
    [[nodiscard]] const Common::JVector<Common::JString>& getPropsListedInLobby() const {
        return propsListedInLobby_;
    }
    [[nodiscard]] const Common::JString& getLobbyName() const { return lobbyName_; }
    [[nodiscard]] nByte getLobbyType() const { return lobbyType_; }
    [[nodiscard]] int getPlayerTtl() const { return playerTtl_; }
    [[nodiscard]] int getEmptyRoomTtl() const { return emptyRoomTtl_; }
    [[nodiscard]] bool getSuppressRoomEvents() const { return suppressRoomEvents_; }
    [[nodiscard]] bool getHasPlugins() const { return hasPlugins_; }
    [[nodiscard]] bool getPublishUserID() const { return publishUserID_; }
    [[nodiscard]] nByte getDirectMode() const { return directMode_; }

  private:
    template <typename T>
    RoomOptions& set(T& field, T value) {
        field = value;
        return *this;
    }

    bool isVisible_;
    bool isOpen_;
    nByte maxPlayers_;
    Common::Hashtable customRoomProperties_;
    Common::JVector<Common::JString> propsListedInLobby_;
    Common::JString lobbyName_;
    nByte lobbyType_;
    int playerTtl_;
    int emptyRoomTtl_;
    bool suppressRoomEvents_;
    bool hasPlugins_;
    bool publishUserID_;
    nByte directMode_;
};

}  // namespace ExitGames::LoadBalancing
