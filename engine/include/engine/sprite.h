#pragma once
// Sprites show a picture, a rectangle of a picture, or a named frame of a sprite sheet.
#include <map>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class SpriteFrame : public Ref {
  public:
    // A frame cut from a picture file by a rectangle in pixels (top-left origin). Null when the
    // picture is missing or the rectangle leaves it.
    static SpriteFrame* create(const std::string& file, PixelRect rect);
    static SpriteFrame* createWithTexture(Texture* texture, PixelRect rect, std::string name = {});
    ~SpriteFrame() override;
    [[nodiscard]] Texture* texture() const { return texture_; }
    [[nodiscard]] PixelRect rect() const { return rect_; }
    [[nodiscard]] const std::string& name() const {
        return name_;
    }  // frame name in its sheet, or empty
    [[nodiscard]] Size size() const {
        return {static_cast<float>(rect_.width), static_cast<float>(rect_.height)};
    }

  private:
    SpriteFrame(Texture* texture, PixelRect rect, std::string name);
    friend struct engine::Creator;
    Texture* texture_;
    PixelRect rect_;
    std::string name_;
};

// Frames of loaded sprite sheets by frame name (format: engine/docs/sprite-sheet-format.md).
class SpriteFrameCache {
  public:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Loads a sheet by its .plist name through the search path. Adding a sheet twice is harmless.
    // False (and one log line) on a missing or malformed sheet.
    bool addSheet(const std::string& plistFile);
    void removeSheet(const std::string& plistFile);
    void addFrame(const std::string& name, SpriteFrame* frame);
    // Null when no loaded sheet has the frame.
    [[nodiscard]] SpriteFrame* getFrame(const std::string& name) const;
    [[nodiscard]] bool isSheetLoaded(const std::string& plistFile) const;
    // Drops every frame (the purge the game may ask for).
    void removeAll();
    // Drops frames that nothing but the cache holds.
    void removeUnusedFrames();
    // Drops every sheet none of whose frames anything but the cache holds. A sheet with a frame in
    // use stays whole, so its other frames can still be had by name.
    void removeUnusedSheets();

  private:
    // Retains `frame` under `name`, releasing a frame it replaces; `sheetPath` empty for addFrame.
    void store(const std::string& name, SpriteFrame* frame, const std::string& sheetPath);
    // True when the sheet was added and none of its frames has been replaced or dropped since.
    [[nodiscard]] bool ownsAllFrames(const std::string& sheetPath) const;
    // Drops the frames the sheet (by full path) still owns, and the sheet.
    void dropSheet(const std::string& sheetPath);
    std::map<std::string, SpriteFrame*> frames_;
    std::map<std::string, std::vector<std::string>> sheets_;  // plist full path -> its frame names
    std::map<std::string, std::string> owners_;  // frame name -> plist full path, or empty
};

class Sprite : public Node {
  public:
    static Sprite* create();
    // From a picture file found through the search path. Null (and a log line) when missing.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, PixelRect rect);
    // From a frame of a loaded sheet. Null (and a log line) when no sheet has it.
    static Sprite* createWithFrameName(const std::string& frameName);
    static Sprite* createWithFrame(SpriteFrame* frame);
    ~Sprite() override;

    // Shows another frame; the content size becomes the frame's size.
    void setSpriteFrame(SpriteFrame* frame);
    bool setSpriteFrame(const std::string& frameName);
    [[nodiscard]] SpriteFrame* getSpriteFrame() const { return frame_; }
    void setFlippedX(bool flipped);
    [[nodiscard]] bool isFlippedX() const { return flippedX_; }

    void draw(DrawList& list, const Transform& world, std::uint8_t opacity) const override;

  protected:
    Sprite();
    friend struct engine::Creator;
    bool initWithFrame(SpriteFrame* frame);

  private:
    SpriteFrame* frame_ = nullptr;
    bool flippedX_ = false;
};

// Frames shown one after another by `actions::animate`. An animation retains its frames; so does a
// FrameList, so frames gathered before the animation is made cannot be freed in between (a sheet
// removed from the cache, say).
class Animation : public Ref {
  public:
    using FrameList = std::vector<RefPtr<SpriteFrame>>;

    // `delayPerUnit` seconds per frame, `loops` times through (loops >= 1). Null (and a log line)
    // when a frame is null or the delay is negative.
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops = 1);
    static Animation* createWithFrames(const FrameList& frames, float delayPerUnit,
                                       unsigned loops = 1);
    // The frames of loaded sprite sheets, by name, in order. Null (and a log line naming it) when
    // a frame is not in the director's sprite-frame cache.
    static Animation* createWithFrameNames(const std::vector<std::string>& frameNames,
                                           float delayPerUnit, unsigned loops = 1);
    ~Animation() override;
    [[nodiscard]] const std::vector<SpriteFrame*>& frames() const { return frames_; }
    [[nodiscard]] float delayPerUnit() const { return delay_; }
    [[nodiscard]] unsigned loops() const { return loops_; }
    [[nodiscard]] float duration() const;

  private:
    Animation(std::vector<SpriteFrame*> frames, float delay, unsigned loops);
    friend struct engine::Creator;
    std::vector<SpriteFrame*> frames_;
    float delay_;
    unsigned loops_;
};

// A filled rectangle (colour and opacity), anchored bottom-left, sized to the design area by
// default. Its opacity tints its own rectangle only: cascading is off, so children on it (a card on
// a dimming overlay) keep the opacity they would have without it.
class ColorLayer : public Node {
  public:
    static ColorLayer* create(Color4 color);
    static ColorLayer* create(Color4 color, float width, float height);
    void draw(DrawList& list, const Transform& world, std::uint8_t opacity) const override;

  protected:
    ColorLayer();
    friend struct engine::Creator;
};

}  // namespace engine
