#pragma once
// The game's short sound effects, each in a chalk and a neon version, through the engine's audio.
//
// The player keeps its own copy of the sound switch and the theme; the game state sets both
// whenever its values change. While the switch is off the effect operations reach nothing, not even
// the volume.
namespace engine {
class Audio;
}

class SoundUtils {
  public:
    // The process-wide player, made on first use with sound on, the chalk theme, and the effects
    // volume set to 1.0.
    static SoundUtils* getInstance();

    SoundUtils(const SoundUtils&) = delete;
    SoundUtils& operator=(const SoundUtils&) = delete;

    // Preloads the ten effect files (chalk, then neon).
    void preloadCommonEffects();
    // Sets the effects volume (0.5 for the chalk click constant itself, 1.0 for anything else, the
    // neon click included), then plays `file` once. Ignores the sound switch.
    void playSound(const char* file);

    void playEfxBtnClick();
    void playEfxDrawX();
    void playEfxDrawO();
    void playEfxWinLine();
    void playEfxYouLose();

    void setEnabled(bool on) { enabled = on; }
    [[nodiscard]] bool isEnabled() const { return enabled; }
    // 0 selects the chalk files, any other value the neon files.
    void setThemeType(int theme) { themeType = theme; }
    [[nodiscard]] int getThemeType() const { return themeType; }

  private:
    SoundUtils();
    // Plays the chalk or the neon file by the theme, when sound is on.
    void playThemed(const char* chalkFile, const char* neonFile);
    // The running director's audio player, or null (logged) when no director exists. Looked up on
    // every use, so the player follows a director that is replaced (tests make one per case).
    engine::Audio* audio();

    bool enabled = true;
    int themeType = 0;
    engine::Audio* audioEngine = nullptr;
};
