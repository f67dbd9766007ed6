#pragma once
// The game's application object: the engine asks it for the drawing surface, starts it once, and
// tells it when the platform sends the game to the background and back.
//
// Start-up opens the 480 x 800 view (unless the platform made one), fixes the design resolution,
// the frame rate and the resource folders, runs the main menu and loads the stored settings.
// Going to the background drops the online connection (to be made again when it has gone), stops
// the frame loop, saves the settings and tells the screens; coming back only restarts the loop.
#include "engine/application.h"

class GameApp : public engine::Application {
  public:
    GameApp() = default;
    ~GameApp() override = default;

    // False only when no view exists and none can be opened.
    bool onLaunched() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    // 8 bits per colour channel and alpha, depth 24, stencil 8, no multisampling.
    [[nodiscard]] engine::SurfaceAttributes surfaceAttributes() const override;
};
