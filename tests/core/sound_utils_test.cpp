// The sound player against the headless backend's recorded audio calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/GameStateManager.h"
#include "core_test_support.h"
#include "engine/audio.h"
#include "engine/file_utils.h"
#include "sound/SoundUtils.h"

namespace {

using Call = engine::RecordingAudio::Call;
using Kind = Call::Kind;

// The expected record of a volume change, which concerns no file. A played effect appears as this
// record followed by a Play record with the same volume.
Call volume(float v) {
    return {Kind::Volume, "", v};
}
Call play(const std::string& file, float v) {
    return {Kind::Play, file, v};
}

class Sound : public coretest::CoreTest {
  protected:
    // The effect files exist (empty) in a resource root of the test's own, so the recorded calls do
    // not depend on the shipped sounds.
    void SetUp() override {
        CoreTest::SetUp();
        std::filesystem::create_directories(scratch.path() / "res");
        for (const char* file : {"chalk_Click.mp3", "chalk_X.mp3", "chalk_O.mp3",
                                 "chalk_WinLine.mp3", "chalk_Lose.mp3", "neon_Click.mp3",
                                 "neon_X.mp3", "neon_O.mp3", "neon_WinLine.mp3", "neon_Lose.mp3"}) {
            // Writes one zero byte into each file. The temporary stream closes at the end of the
            // statement, so the file is on disk before a test looks for it.
            std::ofstream(scratch.path() / "res" / file).put('\0');
        }
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Kept for TearDown, since FileUtils is shared with the tests that run later.
        savedRoot = files->resourceRoot();
        savedPaths = files->getSearchPaths();
        files->setResourceRoot(scratch.path());
        files->setSearchPaths({"res"});
        sound = SoundUtils::getInstance();
        // Comes last, so that calls recorded during the set-up do not count in a test that
        // compares the complete list.
        audio().clear();
    }
    void TearDown() override {
        engine::FileUtils::getInstance()->setResourceRoot(savedRoot);
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        CoreTest::TearDown();
    }

    SoundUtils* sound = nullptr;
    std::filesystem::path savedRoot;
    std::vector<std::string> savedPaths;
};

// One effect method together with the file it must play under either theme.
struct EffectCase {
    const char* name;
    // Takes the player as an argument, because the table is built before a fixture has fetched
    // one.
    std::function<void(SoundUtils&)> effect;
    const char* chalkFile;
    const char* neonFile;
};

const std::vector<EffectCase> kEffects{
    {"Click", [](SoundUtils& s) { s.playEfxBtnClick(); }, "chalk_Click.mp3", "neon_Click.mp3"},
    {"DrawX", [](SoundUtils& s) { s.playEfxDrawX(); }, "chalk_X.mp3", "neon_X.mp3"},
    {"DrawO", [](SoundUtils& s) { s.playEfxDrawO(); }, "chalk_O.mp3", "neon_O.mp3"},
    {"WinLine", [](SoundUtils& s) { s.playEfxWinLine(); }, "chalk_WinLine.mp3", "neon_WinLine.mp3"},
    {"YouLose", [](SoundUtils& s) { s.playEfxYouLose(); }, "chalk_Lose.mp3", "neon_Lose.mp3"},
};

TEST_F(Sound, ChalkClickIsHalfVolumeAndTheNextEffectSetsFullVolumeFirst) {
    sound->playEfxBtnClick();
    sound->playEfxDrawX();
    // The volume outlasts the sound it was set for. Without the 1.0 in front of the second effect,
    // the X would be drawn at the click's half volume.
    EXPECT_EQ(audio().calls(), (std::vector<Call>{volume(0.5f), play("chalk_Click.mp3", 0.5f),
                                                  volume(1.0f), play("chalk_X.mp3", 1.0f)}));
}

TEST_F(Sound, NeonClickIsFullVolume) {
    GameStateManager::getInstance()->setCurrentThemeType(core::NEON);
    sound->playEfxBtnClick();
    EXPECT_EQ(audio().calls(), (std::vector<Call>{volume(1.0f), play("neon_Click.mp3", 1.0f)}));
}

TEST_F(Sound, EachEffectPlaysItsThemesFileOnceAtFullVolumeExceptTheChalkClick) {
    // 0 means chalk; 1 as well as the unlisted values 2 and -1 lead to the neon files.
    for (int theme : {0, 1, 2, -1}) {
        sound->setThemeType(theme);
        for (const EffectCase& c : kEffects) {
            // Cleared before each effect, so the comparison also catches a missing, repeated or
            // additional call.
            audio().clear();
            c.effect(*sound);
            const std::string file = theme == 0 ? c.chalkFile : c.neonFile;
            // The chalk click is the one exception among the ten files: the neon click plays at
            // 1.0.
            const float v = file == "chalk_Click.mp3" ? 0.5f : 1.0f;
            EXPECT_EQ(audio().calls(), (std::vector<Call>{volume(v), play(file, v)}))
                << c.name << " theme " << theme;
        }
    }
}

TEST_F(Sound, WithSoundOffNoEffectReachesTheAudioPlayer) {
    // Switched off through the game state and not on the player, so the test also covers the way
    // from one to the other.
    GameStateManager::getInstance()->setSfxEnabled(false);
    for (int theme : {0, 1}) {
        sound->setThemeType(theme);
        for (const EffectCase& c : kEffects) c.effect(*sound);
    }
    EXPECT_TRUE(audio().calls().empty());
    // Switching it on again proves that the switch caused the silence. The 2 calls are one volume
    // change and one play.
    GameStateManager::getInstance()->setSfxEnabled(true);
    sound->playEfxDrawO();
    EXPECT_EQ(audio().calls().size(), 2u);
}

TEST_F(Sound, TheChalkClickIsRecognisedByTheConstantNotByItsText) {
    // The copy has the same characters at another address. playSound picks the volume by comparing
    // pointers, so the copy gets 1.0 and the constant 0.5. Code that passes a copied name
    // therefore loses the quieter click.
    const std::string sameText = core::Config::EFX_BTN_CLICK;
    sound->playSound(sameText.c_str());
    sound->playSound(core::Config::EFX_BTN_CLICK);
    EXPECT_EQ(audio().calls(), (std::vector<Call>{volume(1.0f), play("chalk_Click.mp3", 1.0f),
                                                  volume(0.5f), play("chalk_Click.mp3", 0.5f)}));
}

TEST_F(Sound, PlaySoundIgnoresTheSwitch) {
    // The effect methods respect the switch, whereas playSound goes straight to the audio player.
    // A caller that uses it directly has to check the setting itself.
    sound->setEnabled(false);
    sound->playSound(core::Config::EFX_DRAW_O);
    EXPECT_EQ(audio().calls(), (std::vector<Call>{volume(1.0f), play("chalk_O.mp3", 1.0f)}));
}

TEST_F(Sound, PreloadCoversTheTenFilesChalkFirst) {
    sound->preloadCommonEffects();
    std::vector<std::string> preloaded;
    for (const Call& call : audio().calls()) {
        // Preloading must not touch the volume or start a sound, so another kind of call fails
        // here.
        EXPECT_EQ(call.kind, Kind::Preload);
        preloaded.push_back(call.file);
    }
    // The whole list is compared in order, so a new effect file has to be added here as well as in
    // the files that SetUp creates.
    EXPECT_EQ(preloaded, (std::vector<std::string>{"chalk_Click.mp3", "chalk_X.mp3", "chalk_O.mp3",
                                                   "chalk_WinLine.mp3", "chalk_Lose.mp3",
                                                   "neon_Click.mp3", "neon_X.mp3", "neon_O.mp3",
                                                   "neon_WinLine.mp3", "neon_Lose.mp3"}));
}

TEST(SoundConstants, WinScreenNamesRepeatTheLoseFilesAsDistinctConstants) {
    EXPECT_STREQ(core::Config::EFX_WIN_SCREEN, core::Config::EFX_LOSE_SCREEN);
    // The casts make this a comparison of addresses. Win and lose share one file, yet stay two
    // constants that code comparing pointers can tell apart.
    EXPECT_NE(static_cast<const void*>(core::Config::EFX_WIN_SCREEN),
              static_cast<const void*>(core::Config::EFX_LOSE_SCREEN));
    EXPECT_STREQ(core::Config::EFX_NEON_WIN_SCREEN, core::Config::EFX_NEON_LOSE_SCREEN);
    EXPECT_NE(static_cast<const void*>(core::Config::EFX_NEON_WIN_SCREEN),
              static_cast<const void*>(core::Config::EFX_NEON_LOSE_SCREEN));
}

}  // namespace
