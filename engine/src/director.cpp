#include "engine/director.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "action_timing.h"
#include "engine/action_manager.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "null_backend.h"

namespace engine {
namespace {

Director* currentDirector = nullptr;

// The desktop loop never advances more than this in one frame (a stall, a debugger, a dragged
// window).
constexpr double kLongestFrame = 0.25;

std::unique_ptr<Backend> orNullBackend(std::unique_ptr<Backend> backend) {
    if (backend != nullptr) return backend;
    logError("Director", "no backend given; nothing will be shown");
    return std::make_unique<detail::NullBackend>();
}

}  // namespace

struct Director::Impl {
    explicit Impl(Backend& backend) : textures(backend) {}

    // Declared first so it is destroyed last: anything the services free on the way out may still
    // autorelease into it.
    AutoreleasePool pool;
    EventDispatcher dispatcher;
    ActionManager actions;
    TextureCache textures;
    SpriteFrameCache frames;
    std::vector<Node*> scheduled;  // nodes with scheduleUpdate(), in the order they asked

    struct SceneChange {
        RefPtr<Scene> scene;
        double fadeSeconds = 0.0;
        Color3 color;
    };
    std::optional<SceneChange>
        pending;  // asked for during a frame, applied at the next one's start

    struct Fade {
        RefPtr<Scene> incoming;  // null once it has become the running scene
        double seconds = 0.0;
        double elapsed = 0.0;
        Color3 color;
    };
    std::optional<Fade> fade;

    bool resumed = true;  // the next paced frame advances one interval, not the time spent stopped
};

Director::Director(std::unique_ptr<Backend> backend)
    : backend_(orNullBackend(std::move(backend))), impl_(std::make_unique<Impl>(*backend_)) {
    if (currentDirector != nullptr) logWarning("Director", "a second director replaces the first");
    currentDirector = this;
}

Director::~Director() {
    // Scenes go first, with their exit hooks, while every service is still there for their nodes.
    impl_->pending.reset();
    if (impl_->fade) impl_->fade->incoming = nullptr;
    impl_->fade.reset();
    if (running_ != nullptr) {
        Scene* scene = running_;
        running_ = nullptr;
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
        scene->release();
    }
    while (impl_->pool.size() > 0) impl_->pool.drain();
    impl_->dispatcher.removeAllListeners();
    // Whatever dies from here on finds no director and leaves the services alone.
    if (currentDirector == this) currentDirector = nullptr;
    impl_.reset();
}

Director* Director::getInstance() {
    return currentDirector;
}

bool Director::exists() {
    return currentDirector != nullptr;
}

// --- view -------------------------------------------------------------------------------------

bool Director::hasView() const {
    return backend_->hasWindow();
}

bool Director::createView(const WindowSpec& window) {
    WindowSpec spec = window;
    if (const Application* app = app_ != nullptr ? app_ : Application::getInstance()) {
        spec.surface = app->surfaceAttributes();
    }
    redrawNeeded_ = true;
    return backend_->openWindow(spec);
}

void Director::setDesignResolution(float width, float height, FitPolicy /*policy*/) {
    if (!(width > 0.0f) || !(height > 0.0f)) {
        logError("Director", "the design resolution must be positive; keeping the current one");
        return;
    }
    if (designSize_ == Size{width, height}) return;
    designSize_ = {width, height};
    redrawNeeded_ = true;
}

Viewport Director::viewport() const {
    return Viewport::showAll(designSize_, backend_->windowSize());
}

// --- scenes -----------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (running_ != nullptr || impl_->pending) {
        logWarning("Director", "runWithScene with a scene already running: replacing it");
    }
    replaceSceneWithFade(scene, 0.0f);
}

void Director::replaceScene(Scene* scene) {
    replaceSceneWithFade(scene, 0.0f);
}

void Director::replaceSceneWithFade(Scene* scene, float seconds, Color3 color) {
    if (scene == nullptr) {
        logError("Director", "the scene to show is null; keeping the current one");
        return;
    }
    if (scene == running_ && !impl_->fade) {
        logWarning("Director", "the scene to show is already running");
        return;
    }
    // A later request wins; the scene of an earlier one that never entered is simply released.
    impl_->pending =
        Impl::SceneChange{RefPtr<Scene>(scene), std::max(0.0, static_cast<double>(seconds)), color};
}

bool Director::isInTransition() const {
    return impl_->fade.has_value() || impl_->pending.has_value();
}

void Director::exitRunningScene() {
    if (running_ == nullptr) return;
    Scene* old = running_;
    running_ = nullptr;
    if (old->isRunning()) old->onExit();
    old->cleanup();
    old->release();
}

void Director::enterScene(Scene* scene) {
    scene->retain();
    running_ = scene;
    scene->onEnter();
    // What the old scene alone showed goes now; the new one already holds what it shows.
    releaseUnusedPictures();
}

void Director::releaseUnusedPictures() {
    impl_->frames.removeUnusedSheets();
    impl_->textures.removeUnusedTextures();
}

// Finishes a fade at once (a newer scene change overrides it).
void Director::abandonFade() {
    if (!impl_->fade) return;
    Impl::Fade fade = std::move(*impl_->fade);
    impl_->fade.reset();
    impl_->dispatcher.setEnabled(true);
    if (fade.incoming.get() == nullptr && running_ != nullptr)
        running_->onEnterTransitionFinished();
}

void Director::applySceneChange(double deltaSeconds) {
    // A new scene, and every step of a fade up to the frame that ends it, shows something new.
    if (impl_->pending || impl_->fade) redrawNeeded_ = true;
    if (impl_->pending) {
        Impl::SceneChange change = std::move(*impl_->pending);
        impl_->pending.reset();
        abandonFade();
        if (change.fadeSeconds <= 0.0 || running_ == nullptr) {
            // Direct: the old scene exits, then the new one enters and finishes its (empty)
            // transition.
            RefPtr<Scene> scene = change.scene;
            exitRunningScene();
            enterScene(scene.get());
            if (running_ == scene.get()) running_->onEnterTransitionFinished();
            return;
        }
        impl_->fade = Impl::Fade{change.scene, change.fadeSeconds, 0.0, change.color};
        impl_->dispatcher.setEnabled(false);
        return;  // the fade's time starts with the next frame, like an action's
    }
    if (!impl_->fade) return;
    // Fading: the old scene to the colour in the first half, the new one from it in the second. The
    // old scene exits and the new one enters at the middle, so only one scene is ever running.
    Impl::Fade& fade = *impl_->fade;
    fade.elapsed += deltaSeconds;
    if (fade.incoming.get() != nullptr && fade.elapsed >= fade.seconds / 2.0 - kTimeTolerance) {
        RefPtr<Scene> scene = std::move(fade.incoming);
        fade.incoming = nullptr;
        exitRunningScene();
        enterScene(scene.get());
    }
    if (impl_->fade && impl_->fade->incoming.get() == nullptr &&
        impl_->fade->elapsed >= impl_->fade->seconds - kTimeTolerance) {
        impl_->fade.reset();
        impl_->dispatcher.setEnabled(true);
        if (running_ != nullptr) running_->onEnterTransitionFinished();
    }
}

// --- frame loop -------------------------------------------------------------------------------

void Director::setAnimationInterval(double seconds) {
    if (!(seconds > 0.0)) {
        logError("Director", "the frame interval must be positive; keeping the current one");
        return;
    }
    interval_ = seconds;
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::startAnimation() {
    if (!animating_) {
        impl_->resumed = true;
        // The platform may have dropped what was shown while the loop stood still.
        redrawNeeded_ = true;
    }
    animating_ = true;
}

void Director::runFrame(double deltaSeconds) {
    frameTime_ += deltaSeconds;
    impl_->actions.beginFrame();
    backend_->pollInput(*this);
    if (frameInputHook_) {
        const FrameInputHook hook = frameInputHook_;  // the hook may replace itself
        hook(*this, frameTime_);
    }
    if (animating_) {
        const auto delta = static_cast<float>(deltaSeconds);
        applySceneChange(deltaSeconds);
        runUpdates(delta);
        impl_->actions.update(delta);
        if (pictureMayHaveChanged()) {
            draw();
            backend_->present(drawList_, designSize_);
            ++drawnFrames_;
            drawnChanges_ = Node::changeCount();
            drawnInputs_ = impl_->dispatcher.inputCount();
            redrawNeeded_ = false;
        }
    }
    impl_->pool.drain();
    ++frames_;
}

void Director::runUpdates(float deltaSeconds) {
    // A retained snapshot: an update may schedule, unschedule, remove or free nodes.
    const std::vector<Node*> nodes = impl_->scheduled;
    for (Node* node : nodes) node->retain();
    for (Node* node : nodes) {
        if (node->isUpdateScheduled() && node->isRunning()) node->update(deltaSeconds);
    }
    for (Node* node : nodes) node->release();
}

bool Director::pictureMayHaveChanged() const {
    return redrawNeeded_ || drawnFrames_ == 0 || Node::changeCount() != drawnChanges_ ||
           impl_->dispatcher.inputCount() != drawnInputs_ || backend_->needsRedraw();
}

void Director::draw() {
    drawList_.clear();
    if (running_ != nullptr) {
        running_->visit(Transform{}, 255,
                        [this](const Node& node, const Transform& world, std::uint8_t opacity) {
                            const std::size_t first = drawList_.items().size();
                            node.draw(drawList_, world, opacity);
                            drawList_.nameItemsFrom(first, node);
                        });
    }
    if (impl_->fade) {
        const Impl::Fade& fade = *impl_->fade;
        const double half = fade.seconds / 2.0;
        const double cover = fade.incoming.get() != nullptr ? fade.elapsed / half
                                                            : 1.0 - (fade.elapsed - half) / half;
        DrawItem item;
        item.kind = DrawItem::Kind::Rectangle;
        item.nodeName = "director.fade";
        item.size = designSize_;
        item.color = fade.color;
        item.opacity = static_cast<std::uint8_t>(std::clamp(cover, 0.0, 1.0) * 255.0 + 0.5);
        drawList_.add(std::move(item));
    }
}

void Director::stepFrames(int count) {
    for (int i = 0; i < count; ++i) {
        backend_->sleepFor(interval_);
        runFrame(interval_);
    }
}

void Director::mainLoop() {
    double last = backend_->now();
    while (!ending_) {
        const double due = last + interval_;
        double now = backend_->now();
        if (now < due) {
            backend_->sleepFor(due - now);
            now = backend_->now();
        }
        double delta = std::min(now - last, kLongestFrame);
        if (impl_->resumed) delta = interval_;
        impl_->resumed = false;
        last = now;
        runFrame(delta);
    }
}

void Director::end() {
    ending_ = true;
}

// --- application hooks ------------------------------------------------------------------------

void Director::handleEnterBackground() {
    if (app_ != nullptr) app_->onEnterBackground();
}

void Director::handleEnterForeground() {
    if (app_ != nullptr) app_->onEnterForeground();
}

void Director::handleQuit() {
    handleEnterBackground();
    end();
}

// --- services ---------------------------------------------------------------------------------

EventDispatcher& Director::getEventDispatcher() {
    return impl_->dispatcher;
}
ActionManager& Director::getActionManager() {
    return impl_->actions;
}
TextureCache& Director::getTextureCache() {
    return impl_->textures;
}
SpriteFrameCache& Director::getSpriteFrameCache() {
    return impl_->frames;
}
Audio& Director::getAudio() {
    return backend_->audio();
}

void Director::purgeUnusedTextures() {
    impl_->textures.removeUnusedTextures();
}

void Director::scheduleUpdate(Node* node) {
    auto& nodes = impl_->scheduled;
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
}

void Director::unscheduleUpdate(Node* node) {
    std::erase(impl_->scheduled, node);
}

}  // namespace engine
