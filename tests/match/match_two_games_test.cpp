// Online matches between two whole games, each its own process, through a real trelline-server:
// the match formed from both main menus, the moves both ways, the end of a game on both sides, and
// every way a match can end (leaving, a killed game, a killed server, the background).
#include <string>
#include <vector>

#include "match_fixture.h"

namespace match_test {
namespace {

using testing::AnyOf;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Not;

const std::string kEmpty(9, '.');

// X takes the top row while O answers in the middle one.
const std::vector<int> kTopRowWin = {0, 3, 1, 4, 2};

// The boards of `moves` played in order from an empty board, the empty one first.
std::vector<std::string> boardsOf(const std::vector<int>& moves) {
    std::vector<std::string> boards = {kEmpty};
    for (std::size_t i = 1; i <= moves.size(); ++i) {
        boards.push_back(boardAfter({moves.begin(), moves.begin() + static_cast<long>(i)}));
    }
    return boards;
}

std::vector<std::string> firstOf(const std::vector<std::string>& boards, std::size_t count) {
    return {boards.begin(), boards.begin() + static_cast<long>(std::min(count, boards.size()))};
}

using TwoGames = MatchTest;

TEST_F(TwoGames, AMatchFromBothMenusPlaysToAWinShownOnBothSides) {
    Game& creator = startGame("creator");
    Game& joiner = startGame("joiner");
    ASSERT_NO_FATAL_FAILURE(formMatch(creator, joiner));

    // The room's creator plays X and opens; each side reads "You" under its own piece.
    const auto mine = creator.report();
    EXPECT_EQ(mine.at("index"), "1");
    EXPECT_EQ(mine.at("player"), "1");
    EXPECT_EQ(mine.at("x"), "You");
    EXPECT_EQ(mine.at("o"), "Opponent");
    const auto theirs = joiner.report();
    EXPECT_EQ(theirs.at("index"), "2");
    EXPECT_EQ(theirs.at("player"), "1");
    EXPECT_EQ(theirs.at("x"), "Opponent");
    EXPECT_EQ(theirs.at("o"), "You");
    EXPECT_EQ(theirs.at("ready"), "0") << "the joiner waits for X";

    for (std::size_t i = 0; i < kTopRowWin.size(); ++i) {
        Game& mover = i % 2 == 0 ? creator : joiner;
        Game& other = i % 2 == 0 ? joiner : creator;
        const std::vector<int> played(kTopRowWin.begin(),
                                      kTopRowWin.begin() + static_cast<long>(i) + 1);
        ASSERT_NO_FATAL_FAILURE(play(mover, other, kTopRowWin[i], boardAfter(played)));
    }

    for (Game* game : {&creator, &joiner}) {
        ASSERT_TRUE(game->must("wait overlay 1")) << game->name();
        const auto shown = game->report();
        EXPECT_EQ(shown.at("wins"), "1/0/0") << game->name() << ": X's win is tallied";
        EXPECT_EQ(shown.at("multiplayer"), "1") << game->name();
        EXPECT_EQ(shown.at("notice"), "0") << game->name();
    }
    // Move by move, both boards went through the same positions and no other.
    EXPECT_THAT(firstOf(creator.boards(), kTopRowWin.size() + 1),
                ElementsAreArray(boardsOf(kTopRowWin)));
    EXPECT_EQ(positionsIn(creator.boards()), positionsIn(joiner.boards()));
}

// The winner opens the next game at once, while the loser's board still holds the finished game
// (here its reset waits behind an open exit dialog): the move waits for that board instead of
// being lost, which would leave both sides waiting for each other.
TEST_F(TwoGames, TheWinnersOpeningMoveWaitsUntilTheLosersBoardIsReady) {
    Game& creator = startGame("creator");
    Game& joiner = startGame("joiner");
    ASSERT_NO_FATAL_FAILURE(formMatch(creator, joiner));
    for (std::size_t i = 0; i + 1 < kTopRowWin.size(); ++i) {
        Game& mover = i % 2 == 0 ? creator : joiner;
        Game& other = i % 2 == 0 ? joiner : creator;
        const std::vector<int> played(kTopRowWin.begin(),
                                      kTopRowWin.begin() + static_cast<long>(i) + 1);
        ASSERT_NO_FATAL_FAILURE(play(mover, other, kTopRowWin[i], boardAfter(played)));
    }
    ASSERT_TRUE(joiner.must("back"));
    ASSERT_TRUE(joiner.must("wait dialog exit"));
    ASSERT_NO_FATAL_FAILURE(play(creator, joiner, kTopRowWin.back(), boardAfter(kTopRowWin)));

    // The winner dismisses its overlay and opens the next game in the middle.
    ASSERT_TRUE(creator.must("wait overlay 1"));
    ASSERT_TRUE(creator.must("tap cell 8"));
    ASSERT_TRUE(creator.must("wait overlay 0"));
    ASSERT_TRUE(creator.must("wait ready"));
    ASSERT_TRUE(creator.must("tap cell 4"));
    ASSERT_TRUE(creator.must("wait board ....X...."));

    ASSERT_TRUE(joiner.must("wait overlay 1"));
    ASSERT_TRUE(joiner.must("wait frames 30"));
    EXPECT_EQ(joiner.report().at("board"), boardAfter(kTopRowWin))
        << "the finished board stays while the exit dialog holds its reset";
    ASSERT_TRUE(joiner.must("tap btn_no"));
    ASSERT_TRUE(joiner.must("wait dialog none"));
    EXPECT_TRUE(joiner.must("wait board ....X...."));
    EXPECT_TRUE(joiner.must("wait ready")) << "the joiner answers the winner's opening";

    std::vector<std::string> expected = positionsIn(boardsOf(kTopRowWin));
    expected.push_back("....X....");
    EXPECT_THAT(positionsIn(creator.boards()), ElementsAreArray(expected));
    EXPECT_THAT(positionsIn(joiner.boards()), ElementsAreArray(expected));
}

TEST_F(TwoGames, LeavingThroughTheOnlineExitDialogEndsTheMatchOnBothSides) {
    Game& leaver = startGame("leaver");
    Game& stayer = startGame("stayer");
    ASSERT_NO_FATAL_FAILURE(formMatch(leaver, stayer));
    ASSERT_NO_FATAL_FAILURE(play(leaver, stayer, 0, "X........"));

    // The pause button asks first; a decline leaves the match as it was.
    ASSERT_TRUE(leaver.must("tap pauseButton"));
    ASSERT_TRUE(leaver.must("wait dialog mp"));
    ASSERT_TRUE(leaver.must("tap btn_no"));
    ASSERT_TRUE(leaver.must("wait dialog none"));
    EXPECT_EQ(leaver.report().at("multiplayer"), "1");
    ASSERT_NO_FATAL_FAILURE(play(stayer, leaver, 4, "X...O...."));

    ASSERT_TRUE(leaver.must("tap pauseButton"));
    ASSERT_TRUE(leaver.must("wait dialog mp"));
    ASSERT_TRUE(leaver.must("tap btn_yes"));
    ASSERT_TRUE(leaver.must("wait multiplayer 0"));
    ASSERT_TRUE(leaver.must("wait notice 1"));
    ASSERT_TRUE(leaver.must("wait mode 0"));
    // The room is left once: the client goes back to ready, never to "can't contact server".
    ASSERT_TRUE(leaver.must("wait state 2"));
    EXPECT_THAT(leaver.states(), Not(Contains(AnyOf(7, 8))));

    ASSERT_TRUE(stayer.must("wait notice 1"));
    ASSERT_TRUE(stayer.must("wait multiplayer 0"));
    ASSERT_TRUE(stayer.must("wait state 2"));
    EXPECT_THAT(stayer.states(), Not(Contains(AnyOf(7, 8))));

    // A touch on the notice starts a fresh easy game against the computer, which then answers.
    ASSERT_TRUE(stayer.must("tap cell 4"));
    ASSERT_TRUE(stayer.must("wait notice 0"));
    ASSERT_TRUE(stayer.must("wait mode 0"));
    ASSERT_TRUE(stayer.must("wait board " + kEmpty));
    EXPECT_EQ(stayer.report().at("wins"), "0/0/0");
    ASSERT_TRUE(stayer.must("wait ready"));
    ASSERT_TRUE(stayer.must("tap cell 0"));
    ASSERT_TRUE(stayer.must("wait board X........"));
    ASSERT_TRUE(stayer.must("wait player 1"));
    const std::string answered = stayer.report().at("board");
    EXPECT_EQ(answered[0], 'X');
    EXPECT_EQ(countOf(answered, 'O'), 1) << answered;

    // The leaver's own touch does the same.
    ASSERT_TRUE(leaver.must("tap cell 4"));
    ASSERT_TRUE(leaver.must("wait notice 0"));
    EXPECT_EQ(leaver.report().at("mode"), "0");
}

TEST_F(TwoGames, AGameKilledDuringAMatchShowsTheOtherThatTheRoomWasLeft) {
    Game& killed = startGame("killed");
    Game& survivor = startGame("survivor");
    ASSERT_NO_FATAL_FAILURE(formMatch(killed, survivor));
    ASSERT_NO_FATAL_FAILURE(play(killed, survivor, 0, "X........"));
    ASSERT_NO_FATAL_FAILURE(play(survivor, killed, 4, "X...O...."));

    killed.kill();
    ASSERT_TRUE(survivor.must("wait notice 1"));
    ASSERT_TRUE(survivor.must("wait multiplayer 0"));
    ASSERT_TRUE(survivor.must("wait state 2"));
    EXPECT_THAT(survivor.states(), Not(Contains(AnyOf(7, 8))));
    ASSERT_TRUE(survivor.must("tap cell 8"));
    ASSERT_TRUE(survivor.must("wait notice 0"));
    ASSERT_TRUE(survivor.must("wait mode 0"));
    EXPECT_EQ(survivor.report().at("board"), kEmpty);
}

TEST_F(TwoGames, TheServerKilledDuringAMatchEndsItOnBothSidesThatReconnectFromTheMenu) {
    Game& first = startGame("first");
    Game& second = startGame("second");
    ASSERT_NO_FATAL_FAILURE(formMatch(first, second));
    ASSERT_NO_FATAL_FAILURE(play(first, second, 0, "X........"));

    killServer();
    for (Game* game : {&first, &second}) {
        ASSERT_TRUE(game->must("wait notice 1")) << game->name();
        ASSERT_TRUE(game->must("wait multiplayer 0")) << game->name();
        ASSERT_TRUE(game->must("wait state 7 8")) << game->name();
        // Back to the main menu, through a game against the computer and the pause menu.
        ASSERT_TRUE(game->must("tap cell 4"));
        ASSERT_TRUE(game->must("wait notice 0"));
        ASSERT_TRUE(game->must("wait mode 0"));
        ASSERT_TRUE(game->must("tap pauseButton"));
        ASSERT_TRUE(game->must("wait screen pause"));
        ASSERT_TRUE(game->must("wait enabled NAME_MAINMENU_BUTTON"));
        ASSERT_TRUE(game->must("tap NAME_MAINMENU_BUTTON"));
        ASSERT_TRUE(game->must("wait screen menu"));
        ASSERT_TRUE(game->must("wait state 7 8"));
        const auto menu = game->report();
        EXPECT_THAT(menu.at("status"),
                    AnyOf("oops! can't contact server", "disconnected! trying to reconnect.."))
            << game->name();
        EXPECT_EQ(menu.at("online"), "0") << game->name();
    }

    restartServer();
    for (Game* game : {&first, &second}) {
        ASSERT_TRUE(game->must("wait state 2")) << game->name();
        ASSERT_TRUE(game->must("wait online 1")) << game->name();
        EXPECT_EQ(game->report().at("status"), "connected successfully!") << game->name();
    }
    // And they can meet again.
    ASSERT_NO_FATAL_FAILURE(formMatch(first, second));
}

TEST_F(TwoGames, GoingToTheBackgroundDuringAMatchLeavesItAndComingBackReconnects) {
    Game& away = startGame("away");
    Game& staying = startGame("staying");
    ASSERT_NO_FATAL_FAILURE(formMatch(away, staying));
    ASSERT_NO_FATAL_FAILURE(play(away, staying, 0, "X........"));

    ASSERT_TRUE(away.must("background"));
    ASSERT_TRUE(away.must("wait multiplayer 0"));
    ASSERT_TRUE(away.must("wait notice 1"));
    ASSERT_TRUE(staying.must("wait notice 1"));
    ASSERT_TRUE(staying.must("wait multiplayer 0"));

    ASSERT_TRUE(away.must("foreground"));
    ASSERT_TRUE(away.must("wait state 2"));
    // It connected afresh after the match (the report of the disconnection and the new connect
    // fall into one frame).
    const std::vector<int> states = away.states();
    EXPECT_THAT(std::vector<int>(std::find(states.begin(), states.end(), 4), states.end()),
                ElementsAre(4, 1, 2));
    ASSERT_TRUE(away.must("tap cell 4"));
    ASSERT_TRUE(away.must("wait notice 0"));
    EXPECT_EQ(away.report().at("mode"), "0");
}

}  // namespace
}  // namespace match_test
