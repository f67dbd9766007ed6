#pragma once
// The engine demo's one scene: a sprite-sheet animation, a button that plays a click, Spanish text
// in a TrueType font, an elastic move, a fade and a bar drawn by its own node.
#include "engine/scene.h"

namespace engine {
class Text;
}

namespace demo {

class DemoScene : public engine::Scene {
  public:
    static DemoScene* create();
    // The sheet, font and sound the scene uses (found through the resource search path).
    static constexpr const char* kSheet = "demo_sheet.plist";
    static constexpr const char* kFont = "DejaVuSans.ttf";
    static constexpr const char* kClick = "click.mp3";

    bool init() override;
    void update(float deltaSeconds) override;
    void onExit() override;

    [[nodiscard]] int clicks() const { return clicks_; }

  private:
    DemoScene() = default;
    friend struct engine::Creator;
    class ProgressBar;
    void addSpinner();
    void addButton();
    void addTexts();
    void addMovers();

    engine::Text* clickLabel_ = nullptr;
    ProgressBar* bar_ = nullptr;
    double seconds_ = 0.0;
    int clicks_ = 0;
};

}  // namespace demo
