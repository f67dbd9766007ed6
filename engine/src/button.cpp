// Buttons: a picture per state (normal, pressed, disabled), an optional centred title, and touch
// handling through a swallowing one-by-one listener bound to the button while it is on stage.
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "picture_item.h"

namespace engine {

namespace {

// Turns touches into a pressed state, phase notices and clicks, and draws the picture that fits
// the state. loadTextures() fills three retained frame slots, sharing the normal frame where
// another is not given or fails to load. The touch handlers change the press through
// setPressedState(), which also applies and undoes the press zoom. The listener's callbacks hold a
// bare pointer to the button, so it is registered in onEnter() and removed in onExit(), or at the
// latest in the destructor.
SpriteFrame* loadFrame(const std::string& name, Button::TextureSource source) {
    if (source == Button::TextureSource::Frame) {
        SpriteFrame* frame = Director::getInstance()->getSpriteFrameCache().getFrame(name);
        if (frame == nullptr) {
            logError("Button", "no loaded sprite sheet has a frame named '" + name + "'");
        }
        return frame;
    }
    Texture* texture = Director::getInstance()->getTextureCache().addImage(name);
    if (texture == nullptr) return nullptr;  // the cache has said why
    return SpriteFrame::createWithTexture(texture,
                                          {0, 0, texture->pixelWidth(), texture->pixelHeight()});
}

// The new frame is retained before the old one is released, so passing the frame already in the
// slot cannot free it. Null empties the slot.
void replaceFrame(SpriteFrame*& slot, SpriteFrame* frame) {
    if (frame != nullptr) frame->retain();
    if (slot != nullptr) slot->release();
    slot = frame;
}

}  // namespace

Button::Button() {
    setAnchorPoint({0.5f, 0.5f});
}

Button::~Button() {
    // onExit() clears the listener, so one is found here only if the button dies without that
    // call. The director may already be gone by then.
    if (touchListener_ != nullptr) {
        if (Director::exists())
            Director::getInstance()->getEventDispatcher().removeListener(touchListener_);
        touchListener_->release();
    }
    replaceFrame(normal_, nullptr);
    replaceFrame(pressedFrame_, nullptr);
    replaceFrame(disabled_, nullptr);
}

Button* Button::create() {
    return engine::create<Button>();
}

// A button whose pictures cannot be loaded is still made (it shows nothing) so callers keep
// running; the missing pictures are in the log.
Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled, TextureSource source) {
    Button* button = create();
    if (button != nullptr) button->loadTextures(normal, pressed, disabled, source);
    return button;
}

bool Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureSource source) {
    if (normal.empty()) {
        logError("Button", "button '" + getName() + "' needs a normal picture");
        return false;
    }
    SpriteFrame* normalFrame = loadFrame(normal, source);
    // No slot has been touched yet, so a failed normal picture leaves the earlier pictures in
    // place.
    if (normalFrame == nullptr) return false;
    bool allLoaded = true;
    // An empty name, or the same name as the normal picture, shares its frame and counts as
    // success. A name that fails to load shares it too but makes the result false.
    SpriteFrame* pressedFrame = normalFrame;
    if (!pressed.empty() && pressed != normal) {
        pressedFrame = loadFrame(pressed, source);
        if (pressedFrame == nullptr) {
            allLoaded = false;
            pressedFrame = normalFrame;
        }
    }
    SpriteFrame* disabledFrame = normalFrame;
    if (!disabled.empty() && disabled != normal) {
        disabledFrame = loadFrame(disabled, source);
        if (disabledFrame == nullptr) {
            allLoaded = false;
            disabledFrame = normalFrame;
        }
    }
    replaceFrame(normal_, normalFrame);
    replaceFrame(pressedFrame_, pressedFrame);
    replaceFrame(disabled_, disabledFrame);
    // The normal picture alone sets the button's size, and this call also centres an existing
    // title again.
    setContentSize(normal_->size());
    markChanged();
    return allLoaded;
}

void Button::setContentSize(Size size) {
    Node::setContentSize(size);
    if (title_ != nullptr) title_->setPosition(size.width * 0.5f, size.height * 0.5f);
}

Text* Button::ensureTitle() {
    // The title is made on first use, so setting only a colour or font creates an empty one.
    // getTitleText() does not create it.
    if (title_ == nullptr) {
        title_ = Text::create();
        const Size size = getContentSize();
        title_->setPosition(size.width * 0.5f, size.height * 0.5f);
        addChild(title_);
    }
    return title_;
}

void Button::setTitleText(const std::string& text) {
    ensureTitle()->setString(text);
}

std::string Button::getTitleText() const {
    return title_ != nullptr ? title_->getString() : std::string();
}

void Button::setTitleColor(Color3 color) {
    Text* title = ensureTitle();
    // Color3 has no alpha, so the title's current alpha is carried over.
    title->setTextColor({color.r, color.g, color.b, title->getTextColor().a});
}

void Button::setTitleFontName(const std::string& fontFile) {
    ensureTitle()->setFontName(fontFile);
}

void Button::setTitleFontSize(float size) {
    ensureTitle()->setFontSize(size);
}

void Button::setEnabled(bool enabled) {
    if (enabled != enabled_) markChanged();  // the disabled picture shows, or stops showing
    enabled_ = enabled;
    // Disabling in mid-press undoes the zoom at once; later moves of the same touch cannot press
    // again, since handleTouchMoved() checks enabled_.
    if (!enabled_) setPressedState(false);
}

void Button::setPressedState(bool pressed) {
    // Moves repeat the same state many times. Without this return, a second press at zoom 0.1
    // would save 1.1 as the rest scale and grow the button to 1.21.
    if (pressed == pressed_) return;
    pressed_ = pressed;
    markChanged();
    if (pressed_ && pressZoom_) {
        restScaleX_ = getScaleX();
        restScaleY_ = getScaleY();
        setScale(restScaleX_ * (1.0f + zoomScale_), restScaleY_ * (1.0f + zoomScale_));
        zoomed_ = true;
    } else if (!pressed_ && zoomed_) {
        // Depends on zoomed_ and not on pressZoom_, so the rest scale comes back even if zooming
        // was switched off during the press.
        setScale(restScaleX_, restScaleY_);
        zoomed_ = false;
    }
}

bool Button::hitTest(Vec2 worldPoint) const {
    // A hidden ancestor hides the button as well, so the whole parent chain is checked.
    for (const Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    const Size size = getContentSize();
    const Vec2 local = convertToNodeSpace(worldPoint);
    return local.x >= 0.0f && local.x <= size.width && local.y >= 0.0f && local.y <= size.height;
}

void Button::onEnter() {
    Node::onEnter();
    // Keeps a repeated onEnter() from registering a second listener.
    if (touchListener_ != nullptr) return;
    engine::TouchListener* listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) { return handleTouchBegan(touch); };
    listener->onTouchMoved = [this](Touch* touch, Event*) { handleTouchMoved(touch); };
    listener->onTouchEnded = [this](Touch* touch, Event*) { handleTouchEnded(touch); };
    listener->onTouchCancelled = [this](Touch*, Event*) { handleTouchCancelled(); };
    // The button's own reference, given back in onExit() or the destructor.
    listener->retain();
    touchListener_ = listener;
    Director::getInstance()->getEventDispatcher().addListenerWithSceneGraphPriority(listener, this);
}

void Button::onExit() {
    // Done first so that a button removed while pressed returns to its rest scale and does not
    // come back zoomed.
    setPressedState(false);
    if (touchListener_ != nullptr) {
        Director::getInstance()->getEventDispatcher().removeListener(touchListener_);
        touchListener_->release();
        touchListener_ = nullptr;
    }
    Node::onExit();
}

// A disabled or hidden button lets the touch through to what lies below it.
bool Button::handleTouchBegan(Touch* touch) {
    if (!enabled_ || !hitTest(touch->getLocation())) return false;
    setPressedState(true);
    notifyTouch(TouchPhase::Began);
    return true;
}

void Button::handleTouchMoved(Touch* touch) {
    // Sliding off the button lifts the press, and sliding back in presses it again.
    setPressedState(enabled_ && hitTest(touch->getLocation()));
    notifyTouch(TouchPhase::Moved);
}

// A click is a release inside the button while it is enabled. The handler may remove the button (a
// pop-up closing itself through its owner), so the button is kept alive until the handler returns.
void Button::handleTouchEnded(Touch* touch) {
    RefPtr<Button> keepAlive(this);
    // Decided before the press is undone, because that shrinks a zoomed button: at zoom 0.1 a
    // 100-wide one spans 110, and a release near its rim would then miss. It also comes before the
    // Ended handler, which may disable or move the button.
    const bool clicked = enabled_ && hitTest(touch->getLocation());
    setPressedState(false);
    notifyTouch(TouchPhase::Ended);
    if (clicked && click_) {
        // Calls a copy, since the handler may replace click_ while it is still running.
        const ClickListener click = click_;
        click(this);
    }
}

void Button::handleTouchCancelled() {
    RefPtr<Button> keepAlive(this);
    setPressedState(false);
    notifyTouch(TouchPhase::Canceled);
}

void Button::notifyTouch(TouchPhase phase) {
    if (!touch_) return;
    const TouchListener touch = touch_;
    touch(this, phase);
}

void Button::draw(DrawList& list, const Transform& world, std::uint8_t opacity) const {
    // Disabled takes precedence over pressed.
    const SpriteFrame* frame = !enabled_ ? disabled_ : (pressed_ ? pressedFrame_ : normal_);
    if (frame == nullptr) return;
    list.add(detail::pictureItem(*this, *frame, world, opacity));
}

}  // namespace engine
