#pragma once
// The bridge between the game and the Java host activity: the process-wide online-play flags that
// the game screen, the online logic and the host's natives share, and the calls into the host.
//
// Every name has C linkage. The natives may run on any thread the host picks, so the three values
// they write are atomics that read and assign like the plain variables they stand for: updateGame
// stores the cell before it raises the flag (release), so whoever sees `isUpdateRecieved` set
// (acquire or stronger) also sees that cell or a later one, never an older one. The other two flags
// are written and read on the engine's main thread only.
#include <atomic>

extern "C" {

// An online match is being played on the game screen.
extern bool isMultiplayer;
// The local player's index in the online match: 1 plays X (in a room match, the room's creator), 2
// O.
extern std::atomic<int> multiplayerPlayerIndex;
// An opponent move is waiting in `recievedUpdateData`; the game screen clears it once applied.
extern std::atomic<bool> isUpdateRecieved;
// The waiting opponent move, a cell index 0..8.
extern std::atomic<int> recievedUpdateData;
// Connect again as soon as the pending disconnect has been reported.
extern bool shouldReconnect;

// Stores the opponent's move, then raises `isUpdateRecieved`. A second move before the game
// screen's next frame replaces the first.
void updateGame(int cellIndex);
void updateMultiplayerPLayerIndex(int index);

// Asks the host activity to take its splash screen away; does nothing when the host (or its
// method) is missing.
void removeSplashScreen();

// Host notifications this game does not act on; each does nothing.
void startTheMultiplayermatch();
void disconnectRoom();
void acceptInvitation();
void disconnectByPlayer();
void disconnectByMe();
void getGoogleSignInStatus();

}  // extern "C"
