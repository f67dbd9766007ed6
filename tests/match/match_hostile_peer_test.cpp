// A misbehaving peer opposite a whole game: a bare client speaking the wire format makes a room,
// the game joins it from its main menu, and the peer sends what no honest game sends. The game's
// board only ever shows moves that the rules allow, and a match between two other games on the
// same server plays on untouched.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "match_fixture.h"
#include "server_raw_client.h"

namespace match_test {
namespace {

namespace wire = trelline::wire;
using testing::AnyOf;
using testing::ElementsAreArray;

// What the game logs when its online logic refuses a move that is no cell index of the right
// type, and when its screen refuses one that the board cannot take.
constexpr const char* kRefusedByTheOnlineLogic = "ignoring a move from player 1";
constexpr const char* kDroppedByTheScreen = "dropped the opponent's move to cell ";

// The bare client, always player 1 (X) of the room it makes.
class HostilePeer {
  public:
    explicit HostilePeer(std::uint16_t port) : raw_(port) {}

    bool openRoom() {
        if (!raw_.ok() || !raw_.greet(TRELLINE_PHOTON_APP_ID, TRELLINE_PHOTON_APP_VERSION)) {
            return false;
        }
        if (!raw_.send(wire::CreateRoom{"", 2, true, true, 0, 10000, false, false})) return false;
        const auto created = raw_.receiveA<wire::RoomResult>(kLimit);
        return created && created->errorCode == 0 && created->localPlayerNr == 1;
    }
    bool waitForOpponent() {
        for (;;) {
            const auto joined = raw_.receiveA<wire::JoinEvent>(kLimit);
            if (!joined) return false;
            if (joined->playerNr != 1) return true;
        }
    }
    bool send(const wire::Value& content) {
        return raw_.send(wire::RaiseEvent{1, true, 0, 0, content});
    }
    bool move(int cell) { return send(wire::Value(std::int32_t{cell})); }
    // The opponent's next move, skipping its keep-busy events.
    std::optional<int> opponentMove() {
        for (;;) {
            const auto event = raw_.receiveA<wire::CustomEvent>(kLimit);
            if (!event) return std::nullopt;
            if (event->code != 1) continue;
            if (const auto* cell = std::get_if<std::int32_t>(&event->content)) return *cell;
            return std::nullopt;
        }
    }
    bool leave() { return raw_.send(wire::LeaveRoom{false}); }

  private:
    static constexpr std::chrono::milliseconds kLimit{20000};
    server_test::RawClient raw_;
};

struct Garbage {
    const char* what;
    wire::Value content;
};

// Contents of a move event that are not a cell index 0..8 held in 32 bits.
std::vector<Garbage> garbage() {
    return {
        {"cell -1", std::int32_t{-1}},
        {"cell 9", std::int32_t{9}},
        {"largest 32-bit value", std::numeric_limits<std::int32_t>::max()},
        {"smallest 32-bit value", std::numeric_limits<std::int32_t>::min()},
        {"64-bit cell", std::int64_t{2}},
        {"64-bit value that cuts down to a cell", std::int64_t{(std::int64_t{1} << 32) + 2}},
        {"16-bit cell", std::int16_t{2}},
        {"byte cell", std::uint8_t{2}},
        {"float between cells", 2.5f},
        {"double between cells", -0.5},
        {"text cell", std::string("2")},
        {"boolean", true},
        {"nothing", std::monostate{}},
    };
}

// Floats that hold a whole cell number.
std::vector<Garbage> wholeNumberFloats() {
    return {{"float cell", 2.0f}, {"double cell", 2.0}};
}

class HostilePeerMatch : public MatchTest {
  protected:
    // The peer's room, joined by `game` from its main menu with `playersInRooms` counted before;
    // the peer opens in the corner at once and the game answers in the middle.
    void joinPeer(HostilePeer& peer, Game& game, int playersInRooms) {
        ASSERT_TRUE(peer.openRoom());
        ASSERT_TRUE(game.must("wait players " + std::to_string(playersInRooms + 1)));
        ASSERT_TRUE(game.must("tap Online Mode"));
        ASSERT_TRUE(peer.waitForOpponent());
        // The peer opens before the game's screen is even up; the move waits for the match.
        ASSERT_TRUE(peer.move(0));
        ASSERT_TRUE(game.must("wait screen game"));
        ASSERT_TRUE(game.must("wait multiplayer 1"));
        const auto joined = game.report();
        EXPECT_EQ(joined.at("index"), "2");
        EXPECT_EQ(joined.at("o"), "You");
        ASSERT_TRUE(game.must("wait board X........"));
    }
};

TEST_F(HostilePeerMatch, NothingItSendsChangesTheBoardBeyondTheRulesNorTouchesTheMatchBeside) {
    // The match beside: two games in a room of their own.
    Game& besideX = startGame("beside-X");
    Game& besideO = startGame("beside-O");
    ASSERT_NO_FATAL_FAILURE(formMatch(besideX, besideO));

    HostilePeer peer(port());
    Game& game = startGame("game");
    ASSERT_NO_FATAL_FAILURE(joinPeer(peer, game, 2));

    // Out of turn: refused, and not played later either.
    ASSERT_TRUE(peer.move(1));
    ASSERT_TRUE(game.waitForLog(std::string(kDroppedByTheScreen) + "1: it is the local player's"))
        << game.log();
    ASSERT_TRUE(game.must("wait ready"));
    ASSERT_TRUE(game.must("tap cell 4"));
    ASSERT_TRUE(game.must("wait board X...O...."));
    ASSERT_EQ(peer.opponentMove(), 4);

    // Contents that are no cell of the board, on the peer's own turn.
    int refusals = 0;
    for (const Garbage& item : garbage()) {
        ASSERT_TRUE(peer.send(item.content)) << item.what;
        ASSERT_TRUE(game.waitForLog(kRefusedByTheOnlineLogic, ++refusals))
            << item.what << " was not refused:\n"
            << game.log() << "server:\n"
            << serverLog();
        EXPECT_EQ(game.report().at("board"), "X...O....") << item.what;
    }
    // Taken cells, its own and the game's (the screen dropped one move already, the out-of-turn
    // one).
    int drops = 1;
    for (int taken : {4, 0}) {
        ASSERT_TRUE(peer.move(taken));
        ASSERT_TRUE(game.waitForLog(kDroppedByTheScreen, ++drops)) << taken << ":\n" << game.log();
        EXPECT_EQ(game.report().at("board"), "X...O....") << taken;
    }

    // The peer wins, then goes on sending as if the game had not ended.
    ASSERT_TRUE(peer.move(1));
    ASSERT_TRUE(game.must("wait board XX..O...."));
    ASSERT_TRUE(game.must("wait ready"));
    ASSERT_TRUE(game.must("tap cell 3"));
    ASSERT_TRUE(game.must("wait board XX.OO...."));
    ASSERT_EQ(peer.opponentMove(), 3);
    ASSERT_TRUE(peer.move(2));
    ASSERT_TRUE(game.must("wait board XXXOO...."));
    ASSERT_TRUE(peer.move(9));
    ASSERT_TRUE(game.waitForLog(kRefusedByTheOnlineLogic, ++refusals)) << game.log();
    ASSERT_TRUE(peer.move(5));
    ASSERT_TRUE(peer.move(7));
    ASSERT_TRUE(game.must("wait overlay 1"));
    EXPECT_EQ(game.report().at("wins"), "1/0/0");
    // The finished board was never written to; the next game, which the winner opens, holds at
    // most the one opening move the hand-over keeps.
    ASSERT_TRUE(game.must("tap cell 8"));
    ASSERT_TRUE(game.must("wait overlay 0"));
    ASSERT_TRUE(game.must("wait frames 10"));
    std::vector<std::string> expected = {"X........", "X...O....", "XX..O....", "XX.OO....",
                                         "XXXOO...."};
    const std::string opening = game.report().at("board");
    EXPECT_THAT(opening, AnyOf(".....X...", ".......X.")) << "the opening move was lost";
    expected.push_back(opening);
    EXPECT_THAT(positionsIn(game.boards()), ElementsAreArray(expected));

    // The game answers in the middle; then a flood on the peer's turn: one move is played, the
    // rest are refused, and none comes back later.
    ASSERT_TRUE(game.must("wait ready"));
    ASSERT_TRUE(game.must("tap cell 4"));
    ASSERT_EQ(peer.opponentMove(), 4);
    const std::string beforeFlood = game.report().at("board");
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(peer.move(i % 9));
    ASSERT_TRUE(peer.send(wire::Value(std::int32_t{1234567})));
    ASSERT_TRUE(game.waitForLog(kRefusedByTheOnlineLogic, ++refusals)) << game.log();
    ASSERT_TRUE(game.must("wait frames 5"));
    const std::string afterFlood = game.report().at("board");
    EXPECT_EQ(countOf(afterFlood, 'X'), countOf(beforeFlood, 'X') + 1) << afterFlood;
    EXPECT_EQ(countOf(afterFlood, 'O'), countOf(beforeFlood, 'O')) << afterFlood;
    EXPECT_EQ(game.report().at("player"), "2");
    ASSERT_TRUE(game.must("wait ready"));
    const int free = static_cast<int>(afterFlood.find('.'));
    ASSERT_TRUE(game.must("tap cell " + std::to_string(free)));
    ASSERT_EQ(peer.opponentMove(), free);
    ASSERT_TRUE(game.must("wait frames 30"));
    const std::string settled = game.report().at("board");
    EXPECT_EQ(countOf(settled, 'X'), countOf(settled, 'O')) << "a flooded move came back later";

    std::string why;
    EXPECT_TRUE(isLegalHistory(game.boards(), &why)) << why;

    // The peer goes: the game shows the notice.
    ASSERT_TRUE(peer.leave());
    ASSERT_TRUE(game.must("wait notice 1"));
    ASSERT_TRUE(game.must("wait multiplayer 0"));

    // Meanwhile the match beside saw nothing of it, and plays a whole game.
    for (Game* side : {&besideX, &besideO}) {
        const auto untouched = side->report();
        EXPECT_EQ(untouched.at("board"), std::string(9, '.')) << side->name();
        EXPECT_EQ(untouched.at("multiplayer"), "1") << side->name();
        EXPECT_EQ(untouched.at("notice"), "0") << side->name();
        EXPECT_EQ(untouched.at("state"), "4") << side->name();
    }
    const std::vector<int> win = {0, 3, 1, 4, 2};
    for (std::size_t i = 0; i < win.size(); ++i) {
        Game& mover = i % 2 == 0 ? besideX : besideO;
        Game& other = i % 2 == 0 ? besideO : besideX;
        ASSERT_NO_FATAL_FAILURE(play(
            mover, other, win[i],
            boardAfter(std::vector<int>(win.begin(), win.begin() + static_cast<long>(i) + 1))));
    }
    EXPECT_EQ(positionsIn(besideX.boards()), positionsIn(besideO.boards()));
    EXPECT_EQ(positionsIn(besideX.boards()).size(), win.size());
}

// A float or double that holds a whole number is still no cell index; it must neither move a piece
// nor cost the game its connection.
TEST_F(HostilePeerMatch, AWholeNumberFloatIsNoMoveAndKeepsTheGameConnected) {
    HostilePeer peer(port());
    Game& game = startGame("game");
    ASSERT_NO_FATAL_FAILURE(joinPeer(peer, game, 0));
    ASSERT_TRUE(game.must("wait ready"));
    ASSERT_TRUE(game.must("tap cell 4"));
    ASSERT_EQ(peer.opponentMove(), 4);

    int refusals = 0;
    for (const Garbage& item : wholeNumberFloats()) {
        ASSERT_TRUE(peer.send(item.content)) << item.what;
        ASSERT_TRUE(game.waitForLog(kRefusedByTheOnlineLogic, ++refusals, "connection lost"))
            << item.what << " was not refused:\n"
            << game.log() << "server:\n"
            << serverLog();
        const auto after = game.report();
        EXPECT_EQ(after.at("board"), "X...O....") << item.what;
        EXPECT_EQ(after.at("multiplayer"), "1") << item.what;
        EXPECT_EQ(after.at("state"), "4") << item.what;
    }
    ASSERT_TRUE(peer.move(1));
    EXPECT_TRUE(game.must("wait board XX..O...."));
}

}  // namespace
}  // namespace match_test
