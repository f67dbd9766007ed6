#include "engine/headless_backend.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/whole_file.h"
#include "font_library.h"
#include "line_layout.h"
#include "picture_decoder.h"

namespace engine {
namespace {

// Used for an empty font name, when the system has it.
constexpr const char* kDefaultFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Code points of a UTF-8 text: continuation bytes do not start a character.
std::size_t countCharacters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    }
    return count;
}

}  // namespace

struct HeadlessBackend::Impl {
    std::map<std::string, PictureInfo> pictures;
    text::FontLibrary fonts;             // the desktop's text code, so both measure alike
    std::set<std::string> missingFonts;  // logged once each

    // The face of a font file, or null when it cannot be opened.
    text::FontFace* font(const std::string& path) {
        if (path.empty()) return nullptr;
        text::FontLibrary::Opened opened = fonts.face(path);
        if (opened.face == nullptr && missingFonts.insert(path).second) {
            logWarning("HeadlessBackend", "cannot open font '" + path + "' (" + opened.error +
                                              "); text sizes are estimated");
        }
        return opened.face;
    }
};

HeadlessBackend::HeadlessBackend() : impl_(std::make_unique<Impl>()) {
    // FreeType needs neither video nor audio: measuring text works with no display at all.
    if (!impl_->fonts.ready()) {
        logWarning("HeadlessBackend", impl_->fonts.startError() + "; text sizes are estimated");
    }
}

HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::openWindow(const WindowSpec& window) {
    if (window.width <= 0 || window.height <= 0 || !(window.zoom > 0.0f)) {
        logError("HeadlessBackend", "the window size must be positive");
        return false;
    }
    window_ = {static_cast<float>(window.width) * window.zoom,
               static_cast<float>(window.height) * window.zoom};
    windowOpen_ = true;
    openedWindow_ = window;
    return true;
}

std::optional<PictureInfo> HeadlessBackend::loadPicture(const std::string& fullPath) {
    if (const auto it = impl_->pictures.find(fullPath); it != impl_->pictures.end())
        return it->second;
    // Decoded in full, as the SDL2 backend decodes it, so a picture that could not be shown is
    // refused here too; the pixels themselves are not kept.
    std::vector<unsigned char> bytes;
    if (readWholeFile(fullPath, bytes) != WholeFileStatus::Read) return std::nullopt;
    std::vector<unsigned char> pixels;
    const auto allocate = [&pixels](const decode::Picture&, std::size_t size) {
        pixels.resize(size);
        return pixels.data();
    };
    decode::Picture picture;
    std::string error;
    if (!decode::decodePicture(bytes.data(), bytes.size(), allocate, picture, error))
        return std::nullopt;
    const PictureInfo info{picture.width, picture.height};
    impl_->pictures.emplace(fullPath, info);
    return info;
}

void HeadlessBackend::releasePicture(const std::string& fullPath) {
    impl_->pictures.erase(fullPath);
}

std::size_t HeadlessBackend::loadedPictureCount() const {
    return impl_->pictures.size();
}

Size HeadlessBackend::measureText(const std::string& fontPath, float fontSize,
                                  const std::string& text) {
    const std::string path =
        !fontPath.empty() ? fontPath : (std::filesystem::exists(kDefaultFace) ? kDefaultFace : "");
    if (text::FontFace* font = impl_->font(path)) {
        // A whole pixel size, as the desktop sets it.
        const int pixels = std::max(1, static_cast<int>(std::lround(fontSize)));
        const text::LineLayout line = text::layoutLine(*font, pixels, text);
        if (line.height > 0)
            return {static_cast<float>(line.width), static_cast<float>(line.height)};
    }
    // No font: about half an em per character, a line of 1.2 em.
    return {0.5f * fontSize * static_cast<float>(countCharacters(text)), 1.2f * fontSize};
}

void HeadlessBackend::pollInput(Director& director) {
    // Only what was queued before this frame; anything a handler queues waits for the next one.
    std::deque<std::function<void(Director&)>> due;
    due.swap(pending_);
    for (auto& deliver : due) deliver(director);
}

void HeadlessBackend::present(const DrawList& frame, Size /*designSize*/) {
    lastFrame_ = frame;
}

void HeadlessBackend::touchBegan(Vec2 designPoint, int id) {
    pending_.emplace_back(
        [=](Director& d) { d.getEventDispatcher().handleTouchBegan(id, designPoint); });
}

void HeadlessBackend::touchMoved(Vec2 designPoint, int id) {
    pending_.emplace_back(
        [=](Director& d) { d.getEventDispatcher().handleTouchMoved(id, designPoint); });
}

void HeadlessBackend::touchEnded(Vec2 designPoint, int id) {
    pending_.emplace_back(
        [=](Director& d) { d.getEventDispatcher().handleTouchEnded(id, designPoint); });
}

void HeadlessBackend::tap(Vec2 designPoint, int id) {
    touchBegan(designPoint, id);
    touchEnded(designPoint, id);
}

void HeadlessBackend::keyReleased(KeyCode key) {
    // A physical key goes down before it comes up.
    pending_.emplace_back([=](Director& d) {
        d.getEventDispatcher().handleKey(key, true);
        d.getEventDispatcher().handleKey(key, false);
    });
}

void HeadlessBackend::enterBackground() {
    pending_.emplace_back([](Director& d) { d.handleEnterBackground(); });
}

void HeadlessBackend::enterForeground() {
    pending_.emplace_back([](Director& d) { d.handleEnterForeground(); });
}

void HeadlessBackend::quit() {
    pending_.emplace_back([](Director& d) { d.handleQuit(); });
}

}  // namespace engine
