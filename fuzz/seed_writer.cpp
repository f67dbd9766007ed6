// Writes the seed corpora of the harnesses (fuzz/corpus/<harness>/): frames of every message,
// scripts of the room server's lobby, the game's property lists (as they are and in binary form),
// the game's layouts and one with every node type, and settings files. The seeds are kept in the
// repository; this program makes them again after a change of the formats.
//
//   trelline-fuzz-seeds <corpus folder>
#include <plist/plist.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "trelline/wire/Codec.h"

namespace {

namespace fs = std::filesystem;
namespace wire = trelline::wire;
using Bytes = std::vector<std::uint8_t>;

// The folder all seeds go under; `main` sets it before the first call of `write`.
fs::path corpus;

// Puts one seed at <corpus>/<harness>/<name>, making the folder when needed and replacing a file
// of that name. A file that cannot be opened leaves the stream failed, which ends the program with
// status 1.
void write(const std::string& harness, const std::string& name, const std::string& bytes) {
    const fs::path folder = corpus / harness;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
        std::exit(1);
    }
}
void write(const std::string& harness, const std::string& name, const Bytes& bytes) {
    write(harness, name, std::string(bytes.begin(), bytes.end()));
}

// A file that cannot be opened reads as an empty string; nothing is reported.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- frames --------------------------------------------------------------------------------

struct NamedValue {
    // The tail of the seed's file name, so two entries with the same name would overwrite each
    // other's files.
    const char* name;
    wire::Value value;
};

// One entry for each case a value can be encoded as, plus edge cases: whole numbers held as
// floats, 2^64, which no 64-bit integer can hold, and NaN, which is not equal to itself. The text
// is split into two literals because a hex escape takes in all hex digits that follow: unsplit,
// the "a" of "and" would be read as part of \xb1.
const NamedValue kValues[] = {
    {"null", wire::Value{}},
    {"bool", true},
    {"byte", std::uint8_t{200}},
    {"short", std::int16_t{-300}},
    {"cell", std::int32_t{4}},
    {"long", std::int64_t{1} << 40},
    {"float", 2.5f},
    {"float-whole", 4.0f},
    {"float-2-to-64", 18446744073709551616.0f},
    {"double", -0.5},
    {"double-whole", 4.0},
    {"double-nan", std::numeric_limits<double>::quiet_NaN()},
    {"text", std::string("\xc3\xb1"
                         "and\xc3\xba\n")},
};

// Writes one seed for each kind of message listed here, and three for each entry of `kValues`:
// inside a client's event, inside a server's event, and bare. "null" gives raise-event-null,
// custom-event-null and value-null.
void writeFrames() {
    write("wire", "hello", wire::encode(wire::Hello{1, "trelline", "1.0", "Player", "id-1"}));
    write("wire", "select-region", wire::encode(wire::SelectRegion{"local"}));
    write("wire", "create-room",
          wire::encode(wire::CreateRoom{"-123", 2, true, true, 0x3fffffff, 10000, false, true}));
    write("wire", "join-random-room", wire::encode(wire::JoinRandomRoom{2}));
    write("wire", "leave-room", wire::encode(wire::LeaveRoom{true}));
    for (const NamedValue& v : kValues) {
        write("wire", std::string("raise-event-") + v.name,
              wire::encode(wire::RaiseEvent{1, true, 0, 0, v.value}));
        write("wire", std::string("custom-event-") + v.name,
              wire::encode(wire::ServerMessage(wire::CustomEvent{2, 1, false, 0, v.value})));
        // The bare value has no message around it, which matches the harness decoding its input as
        // a single value too.
        write("wire", std::string("value-") + v.name, wire::encodeValue(v.value));
    }
    write("wire", "regions",
          wire::encode(wire::Regions{{"local", "eu"}, {"ws://127.0.0.1:9090/", "ws://eu/"}}));
    write("wire", "connect-result",
          wire::encode(wire::ConnectResult{32767, "invalid application id", "", ""}));
    write("wire", "stats", wire::encode(wire::Stats{3, 2}));
    write("wire", "room-result",
          wire::encode(wire::RoomResult{wire::JoinRandomRoom::kType, 0, "", "room", 2, 2}));
    write("wire", "join-event", wire::encode(wire::JoinEvent{2, {1, 2}, "Player", "id-2"}));
    write("wire", "leave-event", wire::encode(wire::LeaveEvent{1, true}));
    write("wire", "leave-result", wire::encode(wire::LeaveResult{0, ""}));
    write("wire", "server-error", wire::encode(wire::ServerError{-2, "unknown receiver group"}));
}

// ---- lobby scripts (the byte format of server_script.cpp) -----------------------------------

class ScriptWriter {
  public:
    // The first two bytes of a script are the settings, read by `settingsFrom` before any step;
    // everything after them is steps.
    ScriptWriter(std::uint8_t limits, std::uint8_t ttls) : bytes_{limits, ttls} {}
    // Step 0. Players are numbered from 0 in the order of these calls, and a lost one keeps its
    // number, so the next connect gets a new number. The reader ignores a connect beyond six
    // sessions.
    ScriptWriter& connect(bool otherScope = false) {
        return put({0, static_cast<std::uint8_t>(otherScope ? 1 : 0)});
    }
    // Step 1: the player, the length with its low byte first, then the frame itself. A frame of
    // 300 bytes has the length bytes 44 and 1. The reader keeps twelve bits of the length, so a
    // frame has to stay below 4096 bytes.
    ScriptWriter& frame(int player, const Bytes& frame) {
        put({1, static_cast<std::uint8_t>(player), static_cast<std::uint8_t>(frame.size() & 0xff),
             static_cast<std::uint8_t>(frame.size() >> 8)});
        bytes_.insert(bytes_.end(), frame.begin(), frame.end());
        return *this;
    }
    // name 0: the server names it; flags: 1 visible, 2 open, 4 no room events, 8 publish the
    // user id, 0x10 / 0x80 the longest player / empty-room time, bits 5-6 a time-to-live choice.
    ScriptWriter& create(int player, int name, int maxPlayers, int flags) {
        // The reader reduces these bytes: the name to its low two bits, the size modulo 5, so a
        // size of 5 would arrive as 0. Flags 0x43 mean visible, open and choice 2 of the times to
        // live, 1000 ms for both the player and the empty room.
        return put({2, static_cast<std::uint8_t>(player), 0, static_cast<std::uint8_t>(name),
                    static_cast<std::uint8_t>(maxPlayers), static_cast<std::uint8_t>(flags)});
    }
    // Step 2 with message kind 1. The reader takes the size modulo 4.
    ScriptWriter& join(int player, int maxPlayers) {
        return put(
            {2, static_cast<std::uint8_t>(player), 1, static_cast<std::uint8_t>(maxPlayers)});
    }
    ScriptWriter& leave(int player, bool willComeBack) {
        return put({2, static_cast<std::uint8_t>(player), 2,
                    static_cast<std::uint8_t>(willComeBack ? 1 : 0)});
    }
    // content 0: a cell (then `extra`), 1: 4.0f, 2: 2^64 as a float, 3: -0.0, 4: `extra`
    // newlines, 5: the smallest long, 6: NaN, 7: nothing; group 0 the others, 1 everybody.
    ScriptWriter& raise(int player, int group, int content, int extra = 0) {
        // After the message kind 3 come the event code 1 and the reliable bit, both fixed here,
        // then the group and the content.
        put({2, static_cast<std::uint8_t>(player), 3, 1, 1, static_cast<std::uint8_t>(group),
             static_cast<std::uint8_t>(content)});
        // The reader takes one more byte for just these two contents. Writing it for another
        // content would make it the start of the next step and shift the rest of the script.
        if (content == 0 || content == 4) put({static_cast<std::uint8_t>(extra)});
        return *this;
    }
    // Step 3. The count has to fit one byte, so a single tick moves the clock by at most 2550 ms.
    ScriptWriter& tick(int tensOfMs) { return put({3, static_cast<std::uint8_t>(tensOfMs)}); }
    // Step 4: the connection goes without a leave message before it.
    ScriptWriter& lose(int player) { return put({4, static_cast<std::uint8_t>(player)}); }
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

  private:
    // Appends raw bytes and returns the writer, which is what lets the calls be chained.
    ScriptWriter& put(std::initializer_list<std::uint8_t> more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes bytes_;
};

// Limits: 4 rooms per client, 8 rooms, 2 players per room; a second's time-to-live.
constexpr std::uint8_t kLimits = 0x3f;
// Binary 1010: the low two bits choose the player's limit and the next two the empty room's. Both
// are 2, the index of 1000 ms.
constexpr std::uint8_t kTtls = 0x0a;

// Each script is a chain whose order matters, since a player's number comes from the order of the
// connects. The numbers have to stay below the count of sessions connected so far: the reader
// takes them modulo that count, so a wrong one would quietly drive another player.
void writeScripts() {
    // Both players send events, one leaves by message and the other loses its connection. The last
    // tick is 2000 ms, longer than the 1000 ms limit on the times to live.
    write("server", "match-played-and-left",
          ScriptWriter(kLimits, kTtls)
              .connect()
              .connect()
              .create(0, 0, 2, 0x03)
              .join(1, 2)
              .raise(0, 0, 0, 4)
              .raise(1, 0, 1)
              .raise(0, 1, 2)
              .raise(1, 0, 4, 200)
              .leave(1, false)
              .tick(20)
              .lose(0)
              .tick(200)
              .bytes());
    // Flags 0x43 ask for 1000 ms. Player 1 is lost, and 50 ms later, well inside that time, a
    // third session connects as player 2 and joins. The tick of 1500 ms then passes the time to
    // live.
    write("server", "seat-kept-for-a-player-coming-back",
          ScriptWriter(kLimits, kTtls)
              .connect()
              .connect()
              .create(0, 1, 2, 0x43)
              .join(1, 0)
              .lose(1)
              .tick(5)
              .connect()
              .join(2, 2)
              .leave(0, true)
              .tick(150)
              .lose(2)
              .bytes());
    // Limits 0x04 mean one room per client, two rooms in all and one player per room, with no time
    // to live. The five creates ask for more than that, each for two players.
    write("server", "rooms-up-to-the-limits",
          ScriptWriter(0x04, 0x00)
              .connect()
              .create(0, 1, 2, 0x03)
              .create(0, 2, 2, 0x03)
              .connect()
              .create(1, 1, 2, 0x03)
              .create(1, 2, 2, 0x03)
              .create(1, 3, 2, 0x03)
              .join(0, 2)
              .tick(1)
              .bytes());
    // Players 0 and 2 share a scope while player 1 is in the other, so the two joins try the same
    // room from outside and from inside its scope. The event is NaN, sent to everybody.
    write("server", "scopes-apart",
          ScriptWriter(kLimits, kTtls)
              .connect(false)
              .connect(true)
              .create(0, 0, 2, 0x03)
              .join(1, 2)
              .connect(false)
              .join(2, 2)
              .raise(2, 1, 6)
              .bytes());
    // Takes the path through encoded frames rather than the short message bytes, so the decoder
    // runs as well. The Hello is a message `handle` has no branch for.
    write(
        "server", "frames",
        ScriptWriter(kLimits, kTtls)
            .connect()
            .connect()
            .frame(0, wire::encode(wire::CreateRoom{"room", 2, true, true, 100, 100, false, false}))
            .frame(1, wire::encode(wire::JoinRandomRoom{0}))
            .frame(1, wire::encode(wire::RaiseEvent{1, true, 0, 0, 4.0f}))
            .frame(0, wire::encode(wire::RaiseEvent{1, true, 0, 0, 18446744073709551616.0f}))
            .frame(0, wire::encode(wire::Hello{1, "trelline", "1.0", "Player", "id"}))
            .frame(1, wire::encode(wire::LeaveRoom{true}))
            .tick(255)
            .bytes());
}

// ---- property lists, layouts, settings -------------------------------------------------------

std::string toBinary(const std::string& xml) {
    // Stays null when the text does not parse; the result is then an empty string, which still
    // becomes a seed.
    plist_t root = nullptr;
    plist_from_memory(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    if (root == nullptr) return {};
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string binary(bytes, length);
    // The buffer belongs to libplist and goes back through its own function, after the copy above
    // has been made.
    plist_to_bin_free(bytes);
    plist_free(root);
    return binary;
}

// Writes each list twice: scores.plist would give scores.plist and scores.binary.plist. Both
// source folders share one target, so a name found in both keeps the copy from "data", which is
// walked last. A source folder that does not exist throws.
void writePropertyLists() {
    for (const char* folder : {"res", "data"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(TRELLINE_RESOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".plist") continue;
            const std::string xml = readAll(entry.path());
            const std::string name = entry.path().stem().string();
            write("plist", name + ".plist", xml);
            write("plist", name + ".binary.plist", toBinary(xml));
        }
    }
}

// Every node type and every field the loader knows, nested, with callbacks and a custom class.
constexpr const char* kEveryNodeType = R"({
  "format": "trelline-layout",
  "version": 1,
  "root": {
    "type": "Node", "name": "root", "customClass": "Panel", "size": [480, 800],
    "position": [0, 0], "anchor": [0, 0], "scale": [1, 1], "rotation": 0, "z": 0,
    "visible": true, "opacity": 255, "color": [255, 255, 255],
    "touchCallback": "onTouch", "eventCallback": "onEvent",
    "children": [
      {"type": "ColorLayer", "name": "shade", "color": [10, 20, 30], "opacity": 100,
       "size": [480, 200], "z": -1},
      {"type": "Sprite", "name": "picture", "image": "chalk_background.jpg",
       "position": [240, 400], "scale": [0.5, 2], "rotation": 45},
      {"type": "Sprite", "name": "frame", "frame": "iconX_1.png", "anchor": [1, 1],
       "visible": false},
      {"type": "Text", "name": "title", "text": "Trelline \u00f1", "font": "GOTHIC.ttf",
       "fontSize": 30, "textColor": [255, 200, 0, 128], "position": [240, 700]},
      {"type": "Button", "name": "fromFiles", "textureSource": "file", "normal": "Tint.png",
       "pressed": "Tint.png", "disabled": "", "title": "Play", "titleFont": "GOTHIC.ttf",
       "titleSize": 20, "titleColor": [0, 0, 0], "pressZoom": false, "enabled": true,
       "clickCallback": "onPlay", "touchCallback": "onTouch"},
      {"type": "Button", "name": "fromFrames", "textureSource": "frame", "normal": "Small_Button.png",
       "pressed": "Large_Button.png", "enabled": false, "z": 3,
       "children": [
         {"type": "Node", "name": "inner", "size": [10, 10],
          "children": [{"type": "Text", "name": "deep", "text": "",
                        "font": "CoveredByYourGrace.ttf"}]}
       ]}
    ]
  }
})";

void writeLayouts() {
    for (const auto& entry : fs::directory_iterator(fs::path(TRELLINE_RESOURCE_DIR) / "res")) {
        const std::string name = entry.path().filename().string();
        // Compares the end of the whole name, because `extension()` would give just ".json" and
        // let other JSON files in.
        if (name.ends_with(".layout.json")) write("layout", name, readAll(entry.path()));
    }
    write("layout", "every-node-type.layout.json", kEveryNodeType);
}

// The first four seeds are JSON objects; the rest are an array and broken files, for the path that
// moves a corrupt file aside.
void writeSettings() {
    write("settings", "game.json",
          "{\n  \"KEY_AI_MODE\": 1,\n  \"KEY_FIRST_MOVE\": \"X\",\n  \"KEY_PLAYER_ONE_NAME\": "
          "\"Player 1\",\n  \"KEY_PLAYER_TWO_NAME\": \"Jos\\u00e9\",\n  \"KEY_SFX\": true\n}\n");
    // Numbers around the edges of the integer types: 4294967296 is 2^32, one past the unsigned
    // 32-bit range, -2147483648 is the smallest signed 32-bit value, and 1e30 is beyond 64 bits.
    write("settings", "other-types.json",
          "{\"ratio\": 0.25, \"list\": [1, \"a\", null], \"nested\": {\"a\": {\"b\": []}}, "
          "\"big\": 4294967296, \"small\": -2147483648, \"none\": null, \"huge\": 1e30}");
    // The NUL is written as a JSON escape, so the C string does not end there. The key "same"
    // appears twice with different values.
    write("settings", "texts.json",
          "{\"empty\": \"\", \"escaped\": \"line\\nnext\\t\\\"\\\\\", \"nul\": \"a\\u0000b\", "
          "\"\\u00fcber\": \"\xe2\x9c\x93\", \"same\": 1, \"same\": 2}");
    write("settings", "empty-object.json", "{}");
    write("settings", "truncated.json", "{\"KEY_SFX\": tr");
    write("settings", "array.json", "[true, 1]");
    write("settings", "empty.json", "");
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and not a continuation byte.
    write("settings", "invalid-utf8.json", "{\"name\": \"\xc3\x28\"}");
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call gives status 2, a seed that cannot be written gives 1. Existing seeds are
    // overwritten by name; a seed no longer made here stays in the folder until it is deleted by
    // hand.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    corpus = argv[1];
    writeFrames();
    writeScripts();
    writePropertyLists();
    writeLayouts();
    writeSettings();
    return 0;
}
