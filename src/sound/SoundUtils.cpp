/*
 * Plays the sound effects through the director's audio engine. The playEfx methods pass a chalk
 * and a neon file to playThemed, which drops the call while effects are disabled and otherwise
 * picks one by theme; playSound then sets the volume and plays it. The engine is looked up anew
 * through audio() for each call, so no pointer outlives its director.
 */
#include "sound/SoundUtils.h"

#include "core/Config.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"

SoundUtils* SoundUtils::getInstance() {
    static SoundUtils* instance = new SoundUtils();  // lives until the process ends
    return instance;
}

SoundUtils::SoundUtils() {
    // With no director yet this is skipped without harm to later sounds, since playSound sets the
    // volume before each effect.
    if (engine::Audio* player = audio()) player->setEffectsVolume(1.0f);
}

engine::Audio* SoundUtils::audio() {
    if (!engine::Director::exists()) {
        engine::logError("SoundUtils", "no director: sound effect calls are dropped");
        audioEngine = nullptr;
        return nullptr;
    }
    audioEngine = &engine::Director::getInstance()->getAudio();
    return audioEngine;
}

void SoundUtils::preloadCommonEffects() {
    engine::Audio* player = audio();
    if (player == nullptr) return;
    namespace Config = core::Config;
    // Both themes are preloaded whatever the current theme or the enabled switch says.
    for (const char* file :
         {Config::EFX_BTN_CLICK, Config::EFX_DRAW_X, Config::EFX_DRAW_O, Config::EFX_WIN_LINE,
          Config::EFX_WIN_SCREEN, Config::EFX_NEON_BTN_CLICK, Config::EFX_NEON_DRAW_X,
          Config::EFX_NEON_DRAW_O, Config::EFX_NEON_WIN_LINE, Config::EFX_NEON_WIN_SCREEN}) {
        player->preloadEffect(file);
    }
}

void SoundUtils::playSound(const char* file) {
    engine::Audio* player = audio();
    if (player == nullptr) return;
    // By address: the chalk click is quieter, every other file (the neon click too) plays full.
    player->setEffectsVolume(file == core::Config::EFX_BTN_CLICK ? 0.5f : 1.0f);
    player->playEffect(file);
}

void SoundUtils::playThemed(const char* chalkFile, const char* neonFile) {
    if (!enabled) return;
    // Type 0 is chalk; any other value plays the neon file.
    playSound(themeType == 0 ? chalkFile : neonFile);
}

void SoundUtils::playEfxBtnClick() {
    playThemed(core::Config::EFX_BTN_CLICK, core::Config::EFX_NEON_BTN_CLICK);
}

void SoundUtils::playEfxDrawX() {
    playThemed(core::Config::EFX_DRAW_X, core::Config::EFX_NEON_DRAW_X);
}

void SoundUtils::playEfxDrawO() {
    playThemed(core::Config::EFX_DRAW_O, core::Config::EFX_NEON_DRAW_O);
}

void SoundUtils::playEfxWinLine() {
    playThemed(core::Config::EFX_WIN_LINE, core::Config::EFX_NEON_WIN_LINE);
}

void SoundUtils::playEfxYouLose() {
    playThemed(core::Config::EFX_LOSE_SCREEN, core::Config::EFX_NEON_LOSE_SCREEN);
}
