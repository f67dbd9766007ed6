#pragma once
// The game's application object: the engine calls its start-up once and its background and
// foreground handlers when the platform changes state.
#include <functional>
#include <memory>

#include "engine/backend.h"

namespace engine {

class Director;

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application, or null.
    static Application* getInstance();

    // What the drawing surface should have; the director asks before it opens the window.
    virtual SurfaceAttributes surfaceAttributes() const { return {}; }
    // Start-up. False ends the program.
    virtual bool onLaunched() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
    virtual void setAnimationInterval(double seconds);
};

// Makes the director on `backend`, hands it to `prepare` (when given), calls onLaunched, then runs
// the frame loop until the director ends. Returns the process exit code.
int runApplication(Application& app, std::unique_ptr<Backend> backend,
                   const std::function<void(Director&)>& prepare = {});

}  // namespace engine
