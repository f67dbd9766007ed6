#pragma once
// The game as the desktop program runs it: the theme chosen on the command line is put into the
// game state as the start-up begins, once the engine is up (the game state's sound player looks
// for the engine's audio when it is first made) and before the first screen reads it. Each time the
// game reaches the room server, one line in the log says so.
#include "app/GameApp.h"
#include "core/GameTypes.h"

namespace host {

class DesktopGameApp : public GameApp {
  public:
    explicit DesktopGameApp(core::THEME_TYPE theme) : theme_(theme) {}
    bool onLaunched() override;

  private:
    core::THEME_TYPE theme_;
};

}  // namespace host
