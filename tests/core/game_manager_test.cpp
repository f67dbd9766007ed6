// Whole games through the turn flow, with every posted event recorded in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "core/Events.h"
#include "core/GameManager.h"
#include "core/GameStateManager.h"
#include "core_test_support.h"
#include "engine/events.h"

namespace {

namespace Ev = core::Events;
using Names = std::vector<std::string>;
using Cells = std::vector<int>;

class TurnFlow : public coretest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        recorder = addRecorder();
        state = GameStateManager::getInstance();
        state->loadData();  // the application's start: first move "X", easy
    }

    // A screen's start: an empty board, then init.
    void start() {
        game.resetLevelData();
        game.init();
    }

    static Level boardOf(const std::string& picture) {
        Level level;
        for (std::size_t i = 0; i < 9; ++i) {
            level.cells[i] = picture[i] == 'X' ? 1 : picture[i] == 'O' ? 2 : 0;
        }
        return level;
    }

    coretest::EventRecorder* recorder = nullptr;
    GameStateManager* state = nullptr;
    GameManager game;
};

TEST_F(TurnFlow, SinglePlayerWithTheDefaultFirstMoveLeavesXToMoveAndPostsNothing) {
    start();
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);
    EXPECT_TRUE(recorder->posted.empty());
    EXPECT_FALSE(game.turnInProgress);
}

TEST_F(TurnFlow, FirstMoveOLetsTheComputerOpenAtOnceWithoutADelayRequest) {
    state->setFirstMove("O");
    start();
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE}));
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);
    EXPECT_EQ(game.getCurrentLevel().getAiMovesInLevel().size(), 1u);
    const int cell = std::stoi(*recorder->posted[0].text);
    EXPECT_EQ(game.getCurrentLevel().cells[static_cast<std::size_t>(cell)], 2);
}

TEST_F(TurnFlow, OnlyTheSingleCharacterOMeansTheComputerOpens) {
    for (const char* value : {"o", "O ", "OO", "X", ""}) {
        state->setFirstMove(value);
        start();
        EXPECT_EQ(game.getCurrentPlayerIndex(), 1) << '"' << value << '"';
    }
    EXPECT_TRUE(recorder->posted.empty());
}

TEST_F(TurnFlow, TheTurnLockIsClearedOnlyByInit) {
    game.turnInProgress = true;
    game.resetLevelData();
    EXPECT_TRUE(game.turnInProgress);
    game.init();
    EXPECT_FALSE(game.turnInProgress);
}

TEST_F(TurnFlow, APersonsMoveAsksForTheComputersMoveThenTheComputerAnswers) {
    start();
    game.updateGame(4);
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE,
                                        Ev::EVENT_CALL_AI_UPDATE_WITH_DELAY}));
    EXPECT_EQ(recorder->posted[0].text, "4");
    EXPECT_FALSE(recorder->posted[1].hasPayload);
    EXPECT_FALSE(recorder->posted[2].hasPayload);
    EXPECT_EQ(game.getCurrentPlayerIndex(), 2);
    EXPECT_EQ(game.getCurrentLevel().cells[4], 1);

    recorder->posted.clear();
    game.playAiMove();
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE}));
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);
    EXPECT_EQ(game.getCurrentLevel().getAiMovesInLevel().size(), 1u);
}

TEST_F(TurnFlow, TheComputersMoveIgnoresTheCellPassedAndPlaysWhatTheOpponentChooses) {
    game.setLevelData(boardOf("XX..O...."));
    game.setCurrentPlayerIndex(2);
    game.gameUpdateLoop(8);
    EXPECT_EQ(game.getCurrentLevel().cells[2], 2);  // the block
    EXPECT_EQ(game.getCurrentLevel().cells[8], 0);
    EXPECT_EQ(recorder->posted[0].text, "2");
}

TEST_F(TurnFlow, PlayAiMoveDoesNothingOnThePersonsTurn) {
    start();
    game.playAiMove();
    EXPECT_TRUE(recorder->posted.empty());
    EXPECT_EQ(game.getCurrentLevel().cells, Cells(9, 0));
}

// Both modes with a person on each side: nobody plays for O, whatever the first move says.
class PeopleOnBothSides : public TurnFlow, public ::testing::WithParamInterface<core::GAME_MODE> {};

TEST_P(PeopleOnBothSides, EveryGivenCellIsUsedAndNoDelayedMoveIsEverAskedFor) {
    state->setCurrentGameMode(GetParam());
    state->setFirstMove("O");
    start();
    EXPECT_TRUE(recorder->posted.empty());  // O opens, but nobody plays for it
    EXPECT_EQ(game.getCurrentPlayerIndex(), 2);
    const Cells moves{4, 0, 8, 2, 1, 7, 6, 3, 5};
    for (int cell : moves) game.updateGame(cell);
    EXPECT_EQ(recorder->countOf(Ev::EVENT_CALL_AI_UPDATE_WITH_DELAY), 0u);
    Cells drawn;
    for (const coretest::Posted& p : recorder->posted) {
        if (p.name == Ev::EVENT_CELL_UPDATE) drawn.push_back(std::stoi(*p.text));
    }
    EXPECT_EQ(drawn, moves);
    // O on 4, 8, 1, 6, 5 and X on 0, 2, 7, 3: a draw.
    EXPECT_EQ(game.getCurrentLevel().cells, (Cells{1, 2, 1, 1, 2, 2, 2, 1, 2}));
    EXPECT_EQ(recorder->countOf(Ev::EVENT_TRIIGER_WIN_POPUP), 1u);
    EXPECT_EQ(recorder->posted.back().text, "0");
}

std::string modeName(const ::testing::TestParamInfo<core::GAME_MODE>& mode) {
    return mode.param == core::ONLINE ? "Online" : "TwoPlayer";
}

INSTANTIATE_TEST_SUITE_P(TurnFlow, PeopleOnBothSides,
                         ::testing::Values(core::TWO_PLAYER, core::ONLINE), modeName);

TEST_F(TurnFlow, AWinPostsTheResultBeforeTheTallyGrowsAndTheWinnerKeepsTheTurn) {
    state->setCurrentGameMode(core::TWO_PLAYER);
    start();
    for (int cell : {0, 3, 1, 4}) game.updateGame(cell);
    recorder->posted.clear();
    game.updateGame(2);
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE,
                                        Ev::EVENT_TRIIGER_WIN_POPUP}));
    const coretest::Posted& result = recorder->posted[2];
    EXPECT_EQ(result.text, "1");
    EXPECT_EQ(result.playerOneWins, 0) << "the tally changed before the listeners ran";
    EXPECT_EQ(state->getPlayerOneWins(), 1);
    EXPECT_EQ(state->getPlayerTwoWins(), 0);
    EXPECT_EQ(state->getNumberOfTies(), 0);
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);
    EXPECT_EQ(game.getWinningCellIndexes(), (Cells{0, 1, 2}));
}

TEST_F(TurnFlow, AComputerWinIsAnnouncedAsTwoAndItOpensTheNextGameAfterTheReset) {
    state->setPlayerTwoWins(4);
    game.setLevelData(boardOf("XX.OO...."));
    game.init();
    game.updateGame(8);  // X ignores the threat
    EXPECT_EQ(recorder->posted.back().name, Ev::EVENT_CALL_AI_UPDATE_WITH_DELAY);
    recorder->posted.clear();

    game.playAiMove();
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE,
                                        Ev::EVENT_TRIIGER_WIN_POPUP}));
    EXPECT_EQ(recorder->posted[0].text, "5");  // winning beats blocking 2
    EXPECT_EQ(recorder->posted[2].text, "2");
    EXPECT_EQ(recorder->posted[2].playerTwoWins, 4);
    EXPECT_EQ(state->getPlayerTwoWins(), 5);
    EXPECT_EQ(game.getCurrentPlayerIndex(), 2);

    recorder->posted.clear();
    game.resetLevelData();
    EXPECT_TRUE(recorder->posted.empty());
    EXPECT_EQ(game.getCurrentPlayerIndex(), 2);
    game.playAiMove();
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE}));
    EXPECT_EQ(game.getCurrentLevel().getAiMovesInLevel().size(), 1u);
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);
}

TEST_F(TurnFlow, AFullBoardWithoutALineIsADrawAndTheOtherPlayerOpensNext) {
    state->setCurrentGameMode(core::TWO_PLAYER);
    state->setNumberOfTies(2);
    start();
    for (int cell : {0, 1, 2, 4, 3, 5, 7, 6}) game.updateGame(cell);
    EXPECT_EQ(recorder->countOf(Ev::EVENT_TRIIGER_WIN_POPUP), 0u);
    recorder->posted.clear();
    game.updateGame(8);  // X makes the ninth move
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE,
                                        Ev::EVENT_TRIIGER_WIN_POPUP}));
    EXPECT_EQ(recorder->posted[2].text, "0");
    EXPECT_EQ(recorder->posted[2].ties, 2);
    EXPECT_EQ(state->getNumberOfTies(), 3);
    EXPECT_EQ(state->getPlayerOneWins(), 0);
    EXPECT_EQ(state->getPlayerTwoWins(), 0);
    EXPECT_EQ(game.getCurrentPlayerIndex(), 2);
}

TEST_F(TurnFlow, CallsAfterTheEndAnnounceNothingAndChangeNoTally) {
    state->setCurrentGameMode(core::TWO_PLAYER);
    start();
    for (int cell : {0, 3, 1, 4, 2}) game.updateGame(cell);
    recorder->posted.clear();
    const Level finished = game.getCurrentLevel();

    game.updateGame(8);
    EXPECT_TRUE(game.isGameComplete());
    EXPECT_TRUE(game.isGameComplete());
    game.playAiMove();
    game.onGameWin(2);
    EXPECT_TRUE(recorder->posted.empty());
    EXPECT_EQ(state->getPlayerOneWins(), 1);
    EXPECT_EQ(state->getPlayerTwoWins(), 0);
    EXPECT_EQ(game.getCurrentLevel().cells, finished.cells);
}

struct EndCase {
    const char* name;
    core::GAME_MODE mode;
    const char* picture;  // the board before the last move
    int toMove;
    int lastCell;  // -1: the computer makes the last move through playAiMove
    const char* result;
    int nextPlayer;  // whose turn it is once the game is over
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class GameEnd : public TurnFlow, public ::testing::WithParamInterface<EndCase> {
  protected:
    // Tallies before the last move, distinct so that a wrong one shows.
    static constexpr int kOne = 3;
    static constexpr int kTwo = 5;
    static constexpr int kTies = 7;

    void SetUp() override {
        TurnFlow::SetUp();
        const EndCase& c = GetParam();
        state->setCurrentGameMode(c.mode);
        state->setPlayerOneWins(kOne);
        state->setPlayerTwoWins(kTwo);
        state->setNumberOfTies(kTies);
        game.setLevelData(boardOf(c.picture));
        game.setCurrentPlayerIndex(c.toMove);
        if (c.lastCell < 0) {
            game.playAiMove();
        } else {
            game.updateGame(c.lastCell);
        }
    }
    [[nodiscard]] std::vector<int> expectedTallies() const {
        const std::string result = GetParam().result;
        return {kOne + (result == "1" ? 1 : 0), kTwo + (result == "2" ? 1 : 0),
                kTies + (result == "0" ? 1 : 0)};
    }
    [[nodiscard]] std::vector<int> tallies() const {
        return {state->getPlayerOneWins(), state->getPlayerTwoWins(), state->getNumberOfTies()};
    }
};

// The last move is announced, the turn passes, the result follows, and no move is asked for; the
// listeners see the tallies of before, the state has them afterwards.
TEST_P(GameEnd, TheLastMoveAnnouncesTheResultOnceAndThenTheTallyGrows) {
    const EndCase& c = GetParam();
    EXPECT_EQ(recorder->names(), (Names{Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE,
                                        Ev::EVENT_TRIIGER_WIN_POPUP}));
    const coretest::Posted& result = recorder->posted.back();
    EXPECT_EQ(result.text, c.result);
    EXPECT_EQ((std::vector<int>{result.playerOneWins, result.playerTwoWins, result.ties}),
              (std::vector<int>{kOne, kTwo, kTies}));
    EXPECT_EQ(tallies(), expectedTallies());
    EXPECT_EQ(game.getCurrentPlayerIndex(), c.nextPlayer);
}

TEST_P(GameEnd, CallsAfterTheEndAnnounceNothingAndChangeNothing) {
    const EndCase& c = GetParam();
    recorder->posted.clear();
    const Level finished = game.getCurrentLevel();
    Level probe = finished;
    const Cells free = probe.getAvailablePositions();

    for (int cell : free) game.updateGame(cell);
    game.playAiMove();
    game.playAiMove();
    EXPECT_TRUE(game.isGameComplete());
    EXPECT_TRUE(game.isGameComplete());
    for (int winner : {0, 1, 2}) game.onGameWin(winner);

    EXPECT_TRUE(recorder->posted.empty());
    EXPECT_EQ(tallies(), expectedTallies());
    EXPECT_EQ(game.getCurrentLevel().cells, finished.cells);
    EXPECT_EQ(game.getCurrentPlayerIndex(), c.nextPlayer);
}

INSTANTIATE_TEST_SUITE_P(
    TurnFlow, GameEnd,
    ::testing::Values(
        EndCase{"SecondPersonCompletesAColumnOnline", core::ONLINE, "OX.OX....", 2, 6, "2", 2},
        // The computer wins rather than blocks, and keeps the turn: playAiMove must not play on.
        EndCase{"ComputerWinsInSinglePlayer", core::SINGLE_PLAYER, "XX.OO...X", 2, -1, "2", 2},
        // X's ninth move fills the board; the computer would be next but nothing is asked of it.
        EndCase{"PersonFillsTheBoardInSinglePlayer", core::SINGLE_PLAYER, "XOXXOOOX.", 1, 8, "0",
                2},
        EndCase{"ComputerFillsTheBoardInSinglePlayer", core::SINGLE_PLAYER, "XOXXOOOX.", 2, -1, "0",
                1}),
    coretest::CaseName());

TEST_F(TurnFlow, AResetStartsANewGameWhoseResultIsAnnouncedAgain) {
    state->setCurrentGameMode(core::TWO_PLAYER);
    start();
    for (int cell : {0, 3, 1, 4, 2}) game.updateGame(cell);
    game.resetLevelData();
    EXPECT_EQ(game.getCurrentLevel().cells, Cells(9, 0));
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);  // the winner opens
    for (int cell : {0, 3, 1, 4, 2}) game.updateGame(cell);
    EXPECT_EQ(recorder->countOf(Ev::EVENT_TRIIGER_WIN_POPUP), 2u);
    EXPECT_EQ(state->getPlayerOneWins(), 2);
}

TEST_F(TurnFlow, ChangingTheTurnSwapsOneAndTwoAndLeavesOtherValuesSilently) {
    game.changePlayerTurn();  // 0 before init
    EXPECT_EQ(game.getCurrentPlayerIndex(), 0);
    EXPECT_TRUE(recorder->posted.empty());
    game.setCurrentPlayerIndex(1);
    EXPECT_TRUE(recorder->posted.empty());
    game.changePlayerTurn();
    EXPECT_EQ(game.getCurrentPlayerIndex(), 2);
    game.changePlayerTurn();
    EXPECT_EQ(game.getCurrentPlayerIndex(), 1);
    EXPECT_EQ(recorder->countOf(Ev::EVENT_ON_PLAYER_TURN_CHANGE), 2u);
}

TEST_F(TurnFlow, ValidMovesAreEmptyCellsOfTheBoard) {
    game.setLevelData(boardOf("X...O...."));
    EXPECT_FALSE(game.isValidMove(0));
    EXPECT_FALSE(game.isValidMove(4));
    EXPECT_TRUE(game.isValidMove(8));
    EXPECT_FALSE(game.isValidMove(9));
    EXPECT_FALSE(game.isValidMove(-1));
}

TEST_F(TurnFlow, TheComputerUsesTheDifficultyOfTheGameState) {
    state->setAiMode(core::HARD);
    game.setLevelData(boardOf("X...O...."));
    game.setCurrentPlayerIndex(1);
    game.updateGame(8);
    game.playAiMove();
    EXPECT_EQ(game.getCurrentLevel().cells[1], 2);  // hard's lowest drawing cell
}

struct FinishedAtStartCase {
    const char* name;
    const char* picture;  // the restored board; the stored first move is "O"
    const char* result;
    int playerOneWins;
    int playerTwoWins;
    int ties;
};

void PrintTo(const FinishedAtStartCase& c, std::ostream* out) {
    *out << c.name;
}

class FinishedAtStart : public TurnFlow,
                        public ::testing::WithParamInterface<FinishedAtStartCase> {};

// A result announced while the screen starts play is that game's one announcement: the later end
// tests of the same finished game neither post it again nor count it again.
TEST_P(FinishedAtStart, TheResultIsAnnouncedAndCountedOnce) {
    const FinishedAtStartCase& c = GetParam();
    state->setFirstMove("O");
    game.resetLevelData();
    game.setLevelData(boardOf(c.picture));
    game.init();
    EXPECT_EQ(recorder->countOf(Ev::EVENT_TRIIGER_WIN_POPUP), 1u);
    EXPECT_EQ(recorder->posted.back().text, c.result);

    game.updateGame(8);
    EXPECT_TRUE(game.isGameComplete());
    game.playAiMove();
    EXPECT_EQ(recorder->countOf(Ev::EVENT_TRIIGER_WIN_POPUP), 1u);
    EXPECT_EQ(recorder->countOf(Ev::EVENT_CALL_AI_UPDATE_WITH_DELAY), 0u);
    EXPECT_EQ(state->getPlayerOneWins(), c.playerOneWins);
    EXPECT_EQ(state->getPlayerTwoWins(), c.playerTwoWins);
    EXPECT_EQ(state->getNumberOfTies(), c.ties);

    game.resetLevelData();  // the next game is announced again
    EXPECT_FALSE(game.isGameComplete());
}

INSTANTIATE_TEST_SUITE_P(
    TurnFlow, FinishedAtStart,
    ::testing::Values(
        // X's line was on the board when the screen was left.
        FinishedAtStartCase{"RestoredWinOfX", "XXXOO....", "1", 1, 0, 0},
        // A full board without a line.
        FinishedAtStartCase{"RestoredDraw", "XOXXOOOXX", "0", 0, 0, 1},
        // The computer's opening move completes its row (it wins before it blocks 2).
        FinishedAtStartCase{"OpeningMoveWins", "XX.OO.X..", "2", 0, 1, 0}),
    coretest::CaseName());

// What a listener reads of the turn flow while each event is delivered: the cell is already
// written, the turn already passed on, and at the end the winner is already the current player.
TEST_F(TurnFlow, ListenersSeeTheStateChangeThatTheirEventAnnounces) {
    state->setCurrentGameMode(core::TWO_PLAYER);
    start();
    struct Seen {
        std::string name;
        int currentPlayer;
        std::vector<int> cells;
    };
    std::vector<Seen> seen;
    engine::EventDispatcher& dispatcher = director->getEventDispatcher();
    for (const char* name :
         {Ev::EVENT_CELL_UPDATE, Ev::EVENT_ON_PLAYER_TURN_CHANGE, Ev::EVENT_TRIIGER_WIN_POPUP}) {
        dispatcher.addListenerWithSceneGraphPriority(
            engine::CustomListener::create(name,
                                           [this, &seen, name](engine::CustomEvent*) {
                                               seen.push_back({name, game.getCurrentPlayerIndex(),
                                                               game.getCurrentLevel().cells});
                                           }),
            recorder);
    }
    for (int cell : {0, 3, 1, 4}) game.updateGame(cell);
    seen.clear();
    game.updateGame(2);  // X completes the top row
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, Ev::EVENT_CELL_UPDATE);
    EXPECT_EQ(seen[0].cells, (Cells{1, 1, 1, 2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(seen[0].currentPlayer, 1) << "the turn passed on before the piece was announced";
    EXPECT_EQ(seen[1].name, Ev::EVENT_ON_PLAYER_TURN_CHANGE);
    EXPECT_EQ(seen[1].currentPlayer, 2);
    EXPECT_EQ(seen[2].name, Ev::EVENT_TRIIGER_WIN_POPUP);
    EXPECT_EQ(seen[2].currentPlayer, 1) << "the winner is to move when the result is announced";
}

// The result listener may ask the turn flow again (the screen reads the winner); the result is
// already recorded as announced, so nothing is posted or counted twice.
TEST_F(TurnFlow, AnEndTestFromInsideTheResultListenerAnnouncesNothingMore) {
    state->setCurrentGameMode(core::TWO_PLAYER);
    start();
    int nested = 0;
    director->getEventDispatcher().addListenerWithSceneGraphPriority(
        engine::CustomListener::create(Ev::EVENT_TRIIGER_WIN_POPUP,
                                       [this, &nested](engine::CustomEvent*) {
                                           ++nested;
                                           EXPECT_TRUE(game.isGameComplete());
                                       }),
        recorder);
    for (int cell : {0, 3, 1, 4, 2}) game.updateGame(cell);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(recorder->countOf(Ev::EVENT_TRIIGER_WIN_POPUP), 1u);
    EXPECT_EQ(state->getPlayerOneWins(), 1);
}

// Start of play tests the board only on the way to the computer's opening move: with a person to
// open, even a finished restored board stays unannounced until the next move is tried.
TEST_F(TurnFlow, StartOfPlayTestsTheEndOnlyWhenTheComputerIsToOpen) {
    struct Case {
        core::GAME_MODE mode;
        const char* firstMove;
        int opener;
    };
    for (const Case& c : {Case{core::SINGLE_PLAYER, "X", 1}, Case{core::TWO_PLAYER, "O", 2},
                          Case{core::ONLINE, "O", 2}}) {
        state->setCurrentGameMode(c.mode);
        state->setFirstMove(c.firstMove);
        game.resetLevelData();
        game.setLevelData(boardOf("XXXOO...."));
        game.init();
        EXPECT_TRUE(recorder->posted.empty()) << "mode " << c.mode;
        EXPECT_EQ(game.getCurrentPlayerIndex(), c.opener) << "mode " << c.mode;
        EXPECT_EQ(state->getPlayerOneWins(), 0) << "mode " << c.mode;
    }
}

TEST_F(TurnFlow, ARestoredBoardIsPlayedOn) {
    game.resetLevelData();
    game.setLevelData(boardOf("X...O...."));
    game.init();
    EXPECT_TRUE(recorder->posted.empty());
    game.updateGame(8);
    EXPECT_EQ(game.getCurrentLevel().cells, (Cells{1, 0, 0, 0, 2, 0, 0, 0, 1}));
}

}  // namespace
