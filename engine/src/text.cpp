// Text widgets: one line of UTF-8 in a TrueType font, measured by the backend so layouts and hit
// areas match what is drawn.
#include "engine/director.h"
#include "engine/draw_list.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/widgets.h"

namespace engine {

Text::Text() {
    setAnchorPoint({0.5f, 0.5f});
}

Text* Text::create() {
    return engine::create<Text>();
}

bool Text::init() {
    if (!Node::init()) return false;
    invalidateContentSize();
    return true;
}

Text* Text::create(const std::string& text, const std::string& fontFile, float fontSize) {
    Text* widget = create();
    if (widget == nullptr) return nullptr;
    widget->text_ = text;
    widget->fontSize_ = fontSize;
    widget->setFontName(fontFile);
    return widget;
}

void Text::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    invalidateContentSize();
    markChanged();
}

void Text::setFontName(const std::string& fontFile) {
    font_ = fontFile;
    fontPath_ =
        fontFile.empty() ? std::string() : FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (!fontFile.empty() && fontPath_.empty()) {
        logWarning("Text", "font '" + fontFile +
                               "' not found in the resource search path; using the default face");
    }
    invalidateContentSize();
    markChanged();
}

void Text::setFontSize(float size) {
    fontSize_ = size > 0.0f ? size : 1.0f;
    invalidateContentSize();
    markChanged();
}

void Text::setTextColor(Color4 color) {
    if (color == textColor_) return;
    textColor_ = color;
    markChanged();
}

// Without a director there is no backend to measure with yet: the size stays as it was.
std::optional<Size> Text::measureContentSize() const {
    if (!Director::exists()) return std::nullopt;
    return Director::getInstance()->getBackend().measureText(fontPath_, fontSize_, text_);
}

// The item's opacity is the node's effective opacity; the text colour's own alpha comes on top of
// it.
void Text::draw(DrawList& list, const Transform& world, std::uint8_t opacity) const {
    if (text_.empty()) return;
    DrawItem item = DrawItem::forNode(*this, world, opacity);
    item.kind = DrawItem::Kind::Text;
    item.text = text_;
    item.font = fontPath_.empty() ? font_ : fontPath_;
    item.fontSize = fontSize_;
    item.textColor = textColor_;
    list.add(std::move(item));
}

}  // namespace engine
