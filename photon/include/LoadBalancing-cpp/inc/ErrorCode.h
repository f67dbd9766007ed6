#pragma once

namespace ExitGames::LoadBalancing {

// Result codes of connect and room requests (the errorCode of connectReturn, createRoomReturn,
// joinRandomRoomReturn, leaveRoomReturn and serverErrorReturn). 0 is success.
namespace ErrorCode {
constexpr int OK = 0;
// The request is malformed or names something this server does not offer.
constexpr int INVALID_OPERATION = -2;
// The request does not fit the client's current state (for example a room request inside a room).
constexpr int OPERATION_NOT_ALLOWED_IN_CURRENT_STATE = -3;
// A per-client limit was reached (rooms created by one connection that are still open).
constexpr int OPERATION_LIMIT_REACHED = -4;
// The application id was refused.
constexpr int INVALID_AUTHENTICATION = 32767;
// A room of that name exists already.
constexpr int GAME_ID_ALREADY_EXISTS = 32766;
// The room has no free seat.
constexpr int GAME_FULL = 32765;
// The server takes no more connections or rooms.
constexpr int SERVER_FULL = 32762;
// A random join found no open room that matches.
constexpr int NO_MATCH_FOUND = 32760;
// The region given to selectRegion is not one the server offered.
constexpr int INVALID_REGION = 32756;
}  // namespace ErrorCode

// Transport-level codes: the errorCode of connectionErrorReturn, and of connectReturn when the
// server could not be reached at all.
namespace StatusCode {
// Name resolution, TCP connect or the WebSocket handshake failed, or timed out.
constexpr int EXCEPTION_ON_CONNECT = 1023;
// Reading from or writing to an established connection failed.
constexpr int EXCEPTION = 1026;
// The server sent a message this client cannot decode; the connection was dropped.
constexpr int PROTOCOL_ERROR = 1030;
// The connection went quiet for longer than the idle timeout.
constexpr int TIMEOUT_DISCONNECT = 1040;
// The server closed the connection.
constexpr int DISCONNECT_BY_SERVER = 1041;
}  // namespace StatusCode

}  // namespace ExitGames::LoadBalancing
