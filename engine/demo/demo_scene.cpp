/*
 * Builds a scene that shows several engine features at once and keeps them moving. init loads the
 * sheet and the click sound, then adds the child nodes; the sprites run on repeating actions,
 * while the bar is driven from update. The button's listener plays the sound and rewrites the
 * label made in addTexts. onExit gives back the sound and the sheet that init loaded.
 */
#include "demo_scene.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/widgets.h"

namespace demo {

using engine::Color3;
using engine::Color4;
using engine::Director;
using engine::Vec2;
namespace actions = engine::actions;

namespace {
constexpr double kCycleSeconds = 2.0;  // the bar fills once per cycle
constexpr Color4 kBackground{24, 28, 44, 255};
}  // namespace

// ---- Draw ---------------------------------------------------------------------------------------
// A node that draws itself: a track and a filled part, as two rectangles in its own content space.
class DemoScene::ProgressBar : public engine::Node {
  public:
    static ProgressBar* create() { return engine::create<ProgressBar>(); }
    // Values outside 0 to 1 are clamped, so the filled part is never wider than the track; NaN
    // becomes 0, since fmax returns its other argument.
    void setFraction(float fraction) {
        fraction_ = std::fmin(std::fmax(fraction, 0.0f), 1.0f);
        markChanged();  // draw() shows it
    }

    void draw(engine::DrawList& list, const engine::Transform& world,
              std::uint8_t opacity) const override {
        engine::DrawItem track = engine::DrawItem::forNode(*this, world, opacity);
        track.kind = engine::DrawItem::Kind::Rectangle;
        track.color = {60, 66, 90};
        list.add(track);
        // Copied from the track, so that only the width and the colour differ. For a bar 400 wide,
        // a fraction of 0.25 gives a fill of 100.
        engine::DrawItem fill = track;
        fill.size.width = getContentSize().width * fraction_;
        fill.color = {255, 140, 26};
        list.add(fill);
    }

  private:
    ProgressBar() = default;
    friend struct engine::Creator;
    float fraction_ = 0.0f;
};

// ---- Init ---------------------------------------------------------------------------------------
DemoScene* DemoScene::create() {
    return engine::create<DemoScene>();
}

bool DemoScene::init() {
    if (!Scene::init()) return false;
    addChild(engine::ColorLayer::create(kBackground), -1);
    // Comes before the add functions, which look their frames up in this cache by name. A missing
    // sheet does not fail the scene.
    if (!Director::getInstance()->getSpriteFrameCache().addSheet(kSheet)) {
        engine::logError("demo", "the demo sheet is missing; only the texts are shown");
    }
    // Loaded ahead of the first click.
    Director::getInstance()->getAudio().preloadEffect(kClick);
    // Makes clickLabel_, which the button's listener uses without a null check.
    addTexts();
    addSpinner();
    addButton();
    addMovers();
    bar_ = ProgressBar::create();
    // update() uses bar_ without checking it, so the scene fails here rather than run without a
    // bar.
    if (bar_ == nullptr) return false;
    bar_->setContentSize({400.0f, 12.0f});
    bar_->setPosition(40.0f, 60.0f);
    addChild(bar_);
    scheduleUpdate();
    return true;
}

void DemoScene::addTexts() {
    auto* title = engine::Text::create("Trelline engine demo", kFont, 34.0f);
    title->setPosition(240.0f, 740.0f);
    addChild(title);
    auto* spanish = engine::Text::create("¡Hola! ¿Qué tal? Ñandú, camión", kFont, 28.0f);
    spanish->setTextColor({255, 230, 150, 255});
    spanish->setPosition(240.0f, 670.0f);
    addChild(spanish);
    clickLabel_ = engine::Text::create("Clicks: 0", kFont, 22.0f);
    clickLabel_->setTextColor({200, 210, 230, 220});
    clickLabel_->setPosition(240.0f, 350.0f);
    addChild(clickLabel_);
}

// A dot going round a ring: eight sheet frames, a tenth of a second each, for ever.
void DemoScene::addSpinner() {
    engine::Animation::FrameList frames;
    auto& cache = Director::getInstance()->getSpriteFrameCache();
    for (int i = 0; i < 8; ++i) {
        // Looks up spin_0.png to spin_7.png. A frame that is not found is left out, which shortens
        // the round from its full 0.8 seconds.
        if (auto* frame = cache.getFrame("spin_" + std::to_string(i) + ".png")) {
            frames.push_back(frame);
        }
    }
    // Without this, front() below would be called on an empty list.
    if (frames.empty()) return;
    auto* spinner = engine::Sprite::createWithFrame(frames.front().get());
    spinner->setAnchorPoint({0.5f, 0.5f});
    spinner->setPosition(240.0f, 540.0f);
    spinner->setScale(1.5f);
    addChild(spinner);
    spinner->runAction(actions::repeatForever(
        actions::animate(engine::Animation::createWithFrames(frames, 0.1f))));
}

void DemoScene::addButton() {
    auto* button = engine::Button::create("button_normal.png", "button_pressed.png", {},
                                          engine::Button::TextureSource::Frame);
    if (button == nullptr) return;
    button->setName("PlaySound");
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(240.0f, 420.0f);
    button->setTitleText("Play sound");
    button->setTitleFontName(kFont);
    button->setTitleFontSize(24.0f);
    button->setTitleColor({255, 255, 255});
    // The listener holds a plain pointer to the scene, so it must not be called after the scene is
    // gone. A click is counted whether or not the sound could be played.
    button->addClickListener([this](engine::Ref*) {
        Director::getInstance()->getAudio().playEffect(kClick);
        ++clicks_;
        clickLabel_->setString("Clicks: " + std::to_string(clicks_));
    });
    addChild(button);
}

// A ball that springs from side to side (elastic ease-out) and a tile that fades out and in.
void DemoScene::addMovers() {
    if (auto* ball = engine::Sprite::createWithFrameName("ball.png")) {
        ball->setAnchorPoint({0.5f, 0.5f});
        ball->setPosition(80.0f, 250.0f);
        addChild(ball);
        // One round takes 1.2 + 0.3 + 1.2 + 0.3 = 3 seconds. It ends at x = 80, where the ball was
        // first placed, so the repeat starts without a jump.
        ball->runAction(actions::repeatForever(actions::sequence({
            actions::elasticOut(actions::moveTo(1.2f, {400.0f, 250.0f}), 0.3f),
            actions::delay(0.3f),
            actions::elasticOut(actions::moveTo(1.2f, {80.0f, 250.0f}), 0.3f),
            actions::delay(0.3f),
        })));
    }
    if (auto* tile = engine::Sprite::createWithFrameName("tile.png")) {
        tile->setAnchorPoint({0.5f, 0.5f});
        tile->setPosition(240.0f, 150.0f);
        addChild(tile);
        // Two independent actions run on the tile together. A fade out and in takes 1.6 seconds
        // and a full turn 3.2, so the tile fades twice in each turn.
        tile->runAction(actions::repeatForever(
            actions::sequence({actions::fadeOut(0.8f), actions::fadeIn(0.8f)})));
        tile->runAction(actions::repeatForever(actions::rotateBy(3.2f, 360.0f)));
    }
}

// ---- Update -------------------------------------------------------------------------------------
void DemoScene::update(float deltaSeconds) {
    seconds_ += static_cast<double>(deltaSeconds);
    // The remainder within the cycle, scaled to 0 up to but not including 1: after 5 seconds it is
    // 1 of 2, so the bar is half full. At each multiple of 2 seconds the bar starts again from
    // empty.
    bar_->setFraction(static_cast<float>(std::fmod(seconds_, kCycleSeconds) / kCycleSeconds));
}

// ---- Close --------------------------------------------------------------------------------------
void DemoScene::onExit() {
    // The base class leaves first, while the sound and the sheet are still loaded.
    Scene::onExit();
    Director::getInstance()->getAudio().unloadEffect(kClick);
    Director::getInstance()->getSpriteFrameCache().removeSheet(kSheet);
}

}  // namespace demo
