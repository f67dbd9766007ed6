#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "trelline/wire/Value.h"

// The messages between the room client and the room server, one per WebSocket binary frame.
// docs/protocol.md describes their encoding; the numbers here are the message types on the wire.
namespace trelline::wire {

inline constexpr std::uint32_t kProtocolVersion = 1;

// Client to server.
struct Hello {
    static constexpr std::uint8_t kType = 1;
    std::uint32_t protocolVersion = kProtocolVersion;
    std::string appId;
    std::string appVersion;
    std::string userName;
    std::string userId;
    friend bool operator==(const Hello&, const Hello&) = default;
};
struct SelectRegion {
    static constexpr std::uint8_t kType = 2;
    std::string region;
    friend bool operator==(const SelectRegion&, const SelectRegion&) = default;
};
struct CreateRoom {
    static constexpr std::uint8_t kType = 3;
    std::string name;  // empty: the server picks one
    std::uint8_t maxPlayers = 0;
    bool isVisible = true;
    bool isOpen = true;
    std::int32_t playerTtlMs = 0;
    std::int32_t emptyRoomTtlMs = 0;
    bool suppressRoomEvents = false;
    bool publishUserId = false;
    friend bool operator==(const CreateRoom&, const CreateRoom&) = default;
};
struct JoinRandomRoom {
    static constexpr std::uint8_t kType = 4;
    std::uint8_t maxPlayers = 0;  // 0: any size
    friend bool operator==(const JoinRandomRoom&, const JoinRandomRoom&) = default;
};
struct LeaveRoom {
    static constexpr std::uint8_t kType = 5;
    bool willComeBack = false;
    friend bool operator==(const LeaveRoom&, const LeaveRoom&) = default;
};
struct RaiseEvent {
    static constexpr std::uint8_t kType = 6;
    std::uint8_t code = 0;
    bool reliable = true;
    std::uint8_t channel = 0;
    std::uint8_t receiverGroup = 0;  // 0 the others, 1 everybody
    Value content;
    friend bool operator==(const RaiseEvent&, const RaiseEvent&) = default;
};

// Server to client.
struct Regions {
    static constexpr std::uint8_t kType = 101;
    std::vector<std::string> regions;
    std::vector<std::string> servers;
    friend bool operator==(const Regions&, const Regions&) = default;
};
struct ConnectResult {
    static constexpr std::uint8_t kType = 102;
    std::int32_t errorCode = 0;
    std::string errorText;
    std::string region;
    std::string cluster;
    friend bool operator==(const ConnectResult&, const ConnectResult&) = default;
};
struct Stats {
    static constexpr std::uint8_t kType = 103;
    std::int32_t playersInRooms = 0;
    std::int32_t rooms = 0;
    friend bool operator==(const Stats&, const Stats&) = default;
};
struct RoomResult {
    static constexpr std::uint8_t kType = 104;
    std::uint8_t request = CreateRoom::kType;  // CreateRoom::kType or JoinRandomRoom::kType
    std::int32_t errorCode = 0;
    std::string errorText;
    std::string roomName;
    std::int32_t localPlayerNr = -1;
    std::uint8_t maxPlayers = 0;
    friend bool operator==(const RoomResult&, const RoomResult&) = default;
};
struct JoinEvent {
    static constexpr std::uint8_t kType = 105;
    std::int32_t playerNr = 0;
    std::vector<std::int32_t> playerNrs;  // active players of the room, ascending
    std::string userName;
    std::string userId;  // empty unless the room publishes user ids
    friend bool operator==(const JoinEvent&, const JoinEvent&) = default;
};
struct LeaveEvent {
    static constexpr std::uint8_t kType = 106;
    std::int32_t playerNr = 0;
    bool isInactive = false;
    friend bool operator==(const LeaveEvent&, const LeaveEvent&) = default;
};
struct CustomEvent {
    static constexpr std::uint8_t kType = 107;
    std::int32_t senderNr = 0;
    std::uint8_t code = 0;
    bool reliable = true;
    std::uint8_t channel = 0;
    Value content;
    friend bool operator==(const CustomEvent&, const CustomEvent&) = default;
};
struct LeaveResult {
    static constexpr std::uint8_t kType = 108;
    std::int32_t errorCode = 0;
    std::string errorText;
    friend bool operator==(const LeaveResult&, const LeaveResult&) = default;
};
struct ServerError {
    static constexpr std::uint8_t kType = 109;
    std::int32_t errorCode = 0;
    std::string errorText;
    friend bool operator==(const ServerError&, const ServerError&) = default;
};

using ClientMessage =
    std::variant<Hello, SelectRegion, CreateRoom, JoinRandomRoom, LeaveRoom, RaiseEvent>;
using ServerMessage = std::variant<Regions, ConnectResult, Stats, RoomResult, JoinEvent, LeaveEvent,
                                   CustomEvent, LeaveResult, ServerError>;

}  // namespace trelline::wire
