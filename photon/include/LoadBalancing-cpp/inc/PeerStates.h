#pragma once

namespace ExitGames::LoadBalancing::PeerStates {

// Where a Client is in its connection and room life (Client::getState).
enum PeerStates : int {
    DISCONNECTED = 0,        // no connection; connect() may be called
    CONNECTING = 1,          // resolving, connecting or greeting the server
    WAITING_FOR_REGION = 2,  // region list reported, waiting for selectRegion()
    JOINING_REGION = 3,      // region chosen, waiting for the connect result
    CONNECTED = 4,           // ready for room requests
    JOINING = 5,             // a room request is pending
    JOINED = 6,              // inside a room
    LEAVING = 7,             // a leave request is pending
    DISCONNECTING = 8,       // closing the connection
};

}  // namespace ExitGames::LoadBalancing::PeerStates
