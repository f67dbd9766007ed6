#pragma once
// Text and button widgets.
#include <functional>
#include <string>

#include "engine/events.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace engine {

// A line of UTF-8 text in a TrueType font. Anchored at its centre; its content size is the text's
// size.
class Text : public Node {
  public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontFile, float fontSize);
    // The size is the text's as the backend measures it in its font, found when first read (or
    // drawn) after a change.
    bool init() override;

    void setString(const std::string& text);
    [[nodiscard]] const std::string& getString() const { return text_; }
    // The font file is looked up through the search path when drawn; a missing one falls back to
    // the backend's default face with one log line.
    void setFontName(const std::string& fontFile);
    [[nodiscard]] const std::string& getFontName() const { return font_; }
    void setFontSize(float size);
    [[nodiscard]] float getFontSize() const { return fontSize_; }
    void setTextColor(Color4 color);
    [[nodiscard]] Color4 getTextColor() const { return textColor_; }

    void draw(DrawList& list, const Transform& world, std::uint8_t opacity) const override;

  protected:
    Text();
    friend struct engine::Creator;

    [[nodiscard]] std::optional<Size> measureContentSize() const override;

  private:
    std::string text_;
    std::string font_;
    std::string fontPath_;  // font_ resolved through the search path; empty for the default face
    float fontSize_ = 24.0f;
    Color4 textColor_;
};

// A pressable picture with an optional title. It takes touches that start inside it (swallowing
// them), zooms while pressed, and calls its click listener when released inside while enabled.
// A disabled button, or one that is hidden itself or through an ancestor, lets touches through.
// Its touch listener is registered (scene-graph priority, bound to the button) while it is on
// stage.
class Button : public Node {
  public:
    enum class TextureSource { File, Frame };
    using ClickListener = std::function<void(Ref* sender)>;
    using TouchListener = TouchCallback;

    static Button* create();
    // Empty `pressed` or `disabled` names reuse the normal picture.
    static Button* create(const std::string& normal, const std::string& pressed = {},
                          const std::string& disabled = {},
                          TextureSource source = TextureSource::File);
    ~Button() override;

    bool loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureSource source = TextureSource::File);

    void setTitleText(const std::string& text);
    [[nodiscard]] std::string getTitleText() const;
    void setTitleColor(Color3 color);
    void setTitleFontName(const std::string& fontFile);
    void setTitleFontSize(float size);
    [[nodiscard]] Text* getTitleRenderer() const { return title_; }

    void setPressedActionEnabled(bool enabled) { pressZoom_ = enabled; }
    [[nodiscard]] bool isPressedActionEnabled() const { return pressZoom_; }
    // Extra scale while pressed, e.g. 0.1 for +10 %.
    void setZoomScale(float scale) { zoomScale_ = scale; }

    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    [[nodiscard]] bool isPressed() const { return pressed_; }

    void addClickListener(ClickListener listener) { click_ = std::move(listener); }
    void addTouchListener(TouchListener listener) { touch_ = std::move(listener); }

    // Also keeps the title centred.
    void setContentSize(Size size) override;
    void onEnter() override;
    void onExit() override;
    void draw(DrawList& list, const Transform& world, std::uint8_t opacity) const override;

  protected:
    Button();
    friend struct engine::Creator;

  private:
    Text* ensureTitle();
    // True when `worldPoint` lies in the button's rectangle and the button and its ancestors are
    // visible.
    [[nodiscard]] bool hitTest(Vec2 worldPoint) const;
    void setPressedState(bool pressed);
    bool handleTouchBegan(engine::Touch* touch);
    void handleTouchMoved(engine::Touch* touch);
    void handleTouchEnded(engine::Touch* touch);
    void handleTouchCancelled();
    void notifyTouch(TouchPhase phase);

    SpriteFrame* normal_ = nullptr;
    SpriteFrame* pressedFrame_ = nullptr;
    SpriteFrame* disabled_ = nullptr;
    Text* title_ = nullptr;
    ClickListener click_;
    TouchListener touch_;
    float zoomScale_ = 0.1f;
    float restScaleX_ = 1.0f;
    float restScaleY_ = 1.0f;
    bool pressZoom_ = true;
    bool enabled_ = true;
    bool pressed_ = false;
    bool zoomed_ = false;                             // the press zoom is applied
    engine::TouchListener* touchListener_ = nullptr;  // registered while on stage
};

}  // namespace engine
