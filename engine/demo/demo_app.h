#pragma once
// The engine demo as an application: a 480 x 800 design area at 60 frames per second with the demo
// scene first. The frame loop stops in the background and starts again in the foreground.
#include <string>

#include "engine/application.h"

namespace demo {

class DemoApp : public engine::Application {
  public:
    explicit DemoApp(std::string windowTitle) : title_(std::move(windowTitle)) {}
    bool onLaunched() override;
    void onEnterBackground() override;
    void onEnterForeground() override;

  private:
    std::string title_;
};

}  // namespace demo
