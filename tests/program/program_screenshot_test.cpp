// The real program rendering offscreen: the main menu, a game in progress, the end-of-game overlay
// and the exit question, each driven by an input script, in both themes and both languages, with a
// few checks on the saved picture. Set TRELLINE_PROGRAM_SHOTS to a folder to keep the pictures.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace {

using programtest::Png;
using programtest::Rgb;
using programtest::runProgram;
using programtest::ScratchDir;

enum class Shot { Menu, Game, Result, ExitQuestion };

struct ShotCase {
    std::string name;
    std::string theme;
    std::string lang;
    Shot shot;
    friend void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }
};

// Design points of the menu's buttons: (240, 800 / 1.8) and 152 lower for the next one, with the
// neon theme's offsets.
struct MenuPlaces {
    int singleX, singleY, twoX, twoY;
};
MenuPlaces menuPlaces(const std::string& theme) {
    if (theme == "neon") return {190, 434, 190, 302};
    return {240, 444, 240, 292};
}

// Design points of the board's cells: columns at x 102, 237, 372, rows at y 533, 398, 263.
std::string cell(int index) {
    return std::to_string(102 + 135 * (index % 3)) + " " + std::to_string(533 - 135 * (index / 3));
}

struct Script {
    std::string steps;
    int frames;
};

// Against the computer: the player's X in the centre, the computer's answer half a second later.
Script gameScript(const MenuPlaces& menu) {
    return {"0.2 tap " + std::to_string(menu.singleX) + " " + std::to_string(menu.singleY) +
                "\n0.5 tap " + cell(4) + "\n",
            96};
}

// Two players: X takes the top row, O plays below it; the overlay follows the winning move.
Script resultScript(const MenuPlaces& menu) {
    std::string steps =
        "0.2 tap " + std::to_string(menu.twoX) + " " + std::to_string(menu.twoY) + "\n";
    const int moves[] = {0, 3, 1, 4, 2};
    double time = 0.5;
    for (int move : moves) {
        steps += std::to_string(time) + " tap " + cell(move) + "\n";
        time += 0.6;
    }
    return {steps, 270};
}

Script scriptFor(Shot shot, const std::string& theme) {
    switch (shot) {
        case Shot::Menu:
            return {"", 20};
        case Shot::Game:
            return gameScript(menuPlaces(theme));
        case Shot::Result:
            return resultScript(menuPlaces(theme));
        case Shot::ExitQuestion:
            return {"0.2 key back\n", 30};
    }
    return {"", 1};
}

// Window pixels (top-left origin) of a design rectangle centred on (x, y).
struct Box {
    int x0, y0, x1, y1;
};
Box around(int designX, int designY, int halfWidth, int halfHeight) {
    const int y = 800 - designY;
    return {designX - halfWidth, y - halfHeight, designX + halfWidth, y + halfHeight};
}
Rgb meanOf(const Png& png, Box box) {
    return png.mean(box.x0, box.y0, box.x1, box.y1);
}

class ProgramShots : public ::testing::TestWithParam<ShotCase> {
  protected:
    // Runs the program for `shot` and returns the path of the saved picture.
    std::string render(Shot shot, const std::string& name) {
        const Script script = scriptFor(shot, GetParam().theme);
        const std::string scriptFile = scratch.file(name + ".txt");
        programtest::writeFile(scriptFile, script.steps);
        const std::string picture = scratch.file(name + ".png");
        const programtest::RunResult run = runProgram(
            scratch, {"--theme", GetParam().theme, "--lang", GetParam().lang, "--input", scriptFile,
                      "--screenshot", picture, "--frames", std::to_string(script.frames)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("steps were not reached"), std::string::npos) << run.err;
        if (const char* keep = std::getenv("TRELLINE_PROGRAM_SHOTS")) {
            std::error_code ignored;
            std::filesystem::copy_file(
                picture, std::filesystem::path(keep) / (GetParam().name + "_" + name + ".png"),
                std::filesystem::copy_options::overwrite_existing, ignored);
        }
        return picture;
    }

    ScratchDir scratch;
};

TEST_P(ProgramShots, LooksAsThePlayerShouldSeeIt) {
    const ShotCase& c = GetParam();
    const bool neon = c.theme == "neon";
    Png png(render(c.shot, "shot"));
    ASSERT_TRUE(png.valid());
    ASSERT_EQ(png.width(), 480);
    ASSERT_EQ(png.height(), 800);
    const MenuPlaces menu = menuPlaces(c.theme);

    switch (c.shot) {
        case Shot::Menu: {
            // The single-player button in the theme's colour on a dark background.
            const Rgb button = meanOf(png, around(menu.singleX, menu.singleY, 90, 25));
            if (neon) {
                EXPECT_GT(button.b, 170) << button;
                EXPECT_LT(button.r, button.b - 50) << "cyan: " << button;
            } else {
                EXPECT_GT(button.r, 150) << button;
                EXPECT_LT(button.b, button.r - 40) << "yellow: " << button;
            }
            EXPECT_LT(meanOf(png, around(240, 560, 200, 40)).brightness(), 80)
                << "the background between title and buttons";
            break;
        }
        case Shot::Game: {
            // The board's lines where the layout puts them (x 170 and 305 in the window, between
            // its rows), brighter than the cells they separate.
            const double line = meanOf(png, {166, 230, 175, 320}).brightness();
            const double secondLine = meanOf(png, {301, 230, 310, 320}).brightness();
            const double emptyCell = meanOf(png, around(102, 263, 30, 30)).brightness();
            EXPECT_GT(line, emptyCell + 60) << line << " vs " << emptyCell;
            EXPECT_GT(secondLine, emptyCell + 60) << secondLine << " vs " << emptyCell;
            // The X the player put in the centre cell: red or pink, in both themes.
            const Rgb piece = meanOf(png, around(237, 398, 40, 40));
            EXPECT_GT(piece.r, piece.g + 30) << piece;
            EXPECT_GT(piece.brightness(), emptyCell + 15) << piece;
            break;
        }
        case Shot::Result: {
            Png game(render(Shot::Game, "reference"));
            ASSERT_TRUE(game.valid());
            // The tint darkens what lies under the overlay: the pause button and the board's
            // lines.
            const Box pause = around(240, 68, 30, 30);
            EXPECT_LT(meanOf(png, pause).brightness(), 0.75 * meanOf(game, pause).brightness());
            const Box line{166, 230, 175, 320};
            EXPECT_LT(meanOf(png, line).brightness(), 0.6 * meanOf(game, line).brightness());
            // The winner's X above the result line.
            const Rgb winner = meanOf(png, around(240, 455, 45, 45));
            EXPECT_GT(winner.r, winner.g + 30) << winner;
            break;
        }
        case Shot::ExitQuestion: {
            // Yes in red, no in green, on the frame above the dimmed menu.
            const Rgb yes = meanOf(png, around(145, 335, 60, 25));
            const Rgb no = meanOf(png, around(335, 335, 60, 25));
            EXPECT_GT(yes.r, yes.g + 10) << yes;
            EXPECT_GT(no.g, no.r + 15) << no;
            // The question is in the chosen language: the other language's text differs.
            ScratchDir other;
            const std::string otherLang = c.lang == "en" ? "es" : "en";
            programtest::writeFile(other.path() / "back.txt", "0.2 key back\n");
            const programtest::RunResult run = runProgram(
                other, {"--theme", c.theme, "--lang", otherLang, "--input", other.file("back.txt"),
                        "--screenshot", other.file("shot.png"), "--frames", "30"});
            ASSERT_EQ(run.status, 0) << run.err;
            Png translated(other.file("shot.png"));
            ASSERT_TRUE(translated.valid());
            const Box question = around(240, 455, 150, 25);
            EXPECT_GT(
                png.differingPixels(translated, question.x0, question.y0, question.x1, question.y1),
                200);
            const Box sky = around(240, 760, 200, 20);
            EXPECT_EQ(png.differingPixels(translated, sky.x0, sky.y0, sky.x1, sky.y1), 0)
                << "only the texts change";
            break;
        }
    }
}

std::vector<ShotCase> allShots() {
    std::vector<ShotCase> cases;
    const std::pair<Shot, const char*> shots[] = {{Shot::Menu, "Menu"},
                                                  {Shot::Game, "Game"},
                                                  {Shot::Result, "Result"},
                                                  {Shot::ExitQuestion, "ExitQuestion"}};
    for (const char* theme : {"chalk", "neon"}) {
        for (const char* lang : {"en", "es"}) {
            for (const auto& [shot, shotName] : shots) {
                std::string name = std::string(theme == std::string("chalk") ? "Chalk" : "Neon") +
                                   (lang == std::string("en") ? "English" : "Spanish") + shotName;
                cases.push_back({name, theme, lang, shot});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramShots, ::testing::ValuesIn(allShots()),
                         [](const auto& tested) { return tested.param.name; });

// Closing the window (a quit step) is the background handler, then the end: the settings reach
// the store.
TEST(ProgramWindow, ClosingTheWindowSavesTheSettingsAndEnds) {
    ScratchDir scratch;
    programtest::writeFile(scratch.path() / "quit.txt", "0.3 quit\n");
    const programtest::RunResult run = runProgram(scratch, {"--input", scratch.file("quit.txt")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string settings = programtest::readFile(scratch.path() / "config/settings.json");
    EXPECT_NE(settings.find("KEY_SFX"), std::string::npos) << settings;
    EXPECT_NE(settings.find("KEY_PLAYER_ONE_NAME"), std::string::npos) << settings;
}

TEST(ProgramWindow, YesOnTheExitQuestionSavesTheSettingsAndEnds) {
    ScratchDir scratch;
    programtest::writeFile(scratch.path() / "yes.txt", "0.3 key back\n0.6 tap 145 335\n");
    const programtest::RunResult run = runProgram(scratch, {"--input", scratch.file("yes.txt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "config/settings.json"));
}

}  // namespace
