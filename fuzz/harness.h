#pragma once
// The fuzzing harnesses: each takes one input, feeds it to one part of the program, and checks
// what that part promises about any input. A broken promise stops the program with a message, so
// a fuzzer keeps the input as a crash and a replay of the kept inputs fails.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace trelline::fuzz {

using Input = std::span<const std::uint8_t>;

// Stops the program, naming the broken promise, unless `holds`.
void require(bool holds, const char* promise);
// Names the input being run in the message of a broken promise (a replay names its files).
void nameInput(std::string name);

// A frame, decoded as a client message, a server message and a single value: whatever decodes
// encodes to bytes that decode to the same bytes again, and a relayed event stays decodable.
void wireRoundTrip(Input input);
// A script of frames, ticks and lost connections over a few sessions of the room server's lobby:
// seats always match sessions, and no room outlives its players.
void serverScript(Input input);
// A property-list file read as a text table and as a sprite sheet: an error or a result, never a
// crash; a sheet that loads has every frame inside its picture.
void propertyLists(Input input);
// A layout file built into a node tree: a tree or an error, never a crash.
void layouts(Input input);
// A settings file: every value it holds is kept through a save and a reload; a corrupt one is
// moved aside byte for byte.
void settingsFile(Input input);
// A picture file decoded as the desktop backends decode it: a picture or an error, never a crash;
// a PNG of the decoder's fast path gives the pixels libpng reads from it.
void pictures(Input input);
// A font file as the desktop draws text with it: a face or an error, never a crash; every line
// laid out in it has exactly its box's coverage.
void fonts(Input input);
// A sound effect file decoded as the desktop backend decodes it: a sound or an error, never a
// crash; a sound's samples are its frames times its channels.
void sounds(Input input);

struct Harness {
    const char* name;  // also the folder of its corpus and of its regression cases
    void (*run)(Input input);
};

inline constexpr Harness kHarnesses[] = {
    {"wire", wireRoundTrip}, {"server", serverScript},   {"plist", propertyLists},
    {"layout", layouts},     {"settings", settingsFile}, {"picture", pictures},
    {"font", fonts},         {"sound", sounds},
};

}  // namespace trelline::fuzz
