#pragma once
// The director owns the engine's services, the running scene and the frame loop.
//
// One frame: the frame clock advanced; input from the backend; the frame input hook; a pending
// scene change; per-frame updates; actions; the draw list handed to the backend; the autorelease
// pool drained. While the loop is stopped a frame only polls input, runs the hook and drains the
// pool (the clock still advances).
//
// A frame whose picture would not change is not drawn: the draw list is made and handed to the
// backend only on the first frame, when a node on the running scene changed what it shows (see
// Node::changeCount), when touches or keys came in, on a scene change and every frame of a fade,
// after the loop restarts or the design resolution changes, and when the backend asks for it (a
// window uncovered or resized). Otherwise the last drawn list stays as it is. Scene changes asked
// for during a frame (runWithScene included) happen at the start of the next one, so the code that
// asked finishes on the old scene.
//
// Hook order of a scene change, for the scenes' whole trees:
//   first scene:                new.onEnter, new.onEnterTransitionFinished
//   replace, or fade of 0 s:    old.onExit, old.cleanup, new.onEnter, new.onEnterTransitionFinished
//   fade of s > 0 s:            the old scene fades to the colour over s/2 (still running); then
//                               old.onExit, old.cleanup, new.onEnter; the new scene fades in over
//                               s/2; then new.onEnterTransitionFinished. New touches and keys are
//                               dropped during the fade. Only one scene is ever running.
// A child added to a running node enters at once: child.onEnter, then
// child.onEnterTransitionFinished when its parent has finished its own. Once a new scene has
// entered, the sprite sheets none of whose frames are in use and the pictures nothing holds are
// released.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/backend.h"
#include "engine/events.h"
#include "engine/ref.h"
#include "engine/scene.h"

namespace engine {

class ActionManager;
class Audio;
class FileUtils;
class KeyValueStore;
class SpriteFrameCache;
class TextureCache;
class Application;

enum class FitPolicy { ShowAll };

class Director {
  public:
    // Makes the director and installs it as the current one (there is one at a time).
    explicit Director(std::unique_ptr<Backend> backend);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // The current director. Precondition: one exists.
    static Director* getInstance();
    static bool exists();

    // --- view ---------------------------------------------------------------------------------
    [[nodiscard]] bool hasView() const;
    // Opens the window through the backend, with the surface attributes of the application (the
    // one set with setApplication, else the running one; with none, the spec's own).
    bool createView(const WindowSpec& window);
    void setDesignResolution(float width, float height, FitPolicy policy = FitPolicy::ShowAll);
    [[nodiscard]] Size getDesignSize() const { return designSize_; }
    // The part of the design area that is shown; with show-all, the whole design size.
    [[nodiscard]] Size getVisibleSize() const { return designSize_; }
    [[nodiscard]] Vec2 getVisibleOrigin() const { return {}; }
    [[nodiscard]] Viewport viewport() const;
    void setDisplayStats(bool shown) { displayStats_ = shown; }

    // --- scenes -------------------------------------------------------------------------------
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Fades the old scene out and the new one in over `seconds` in all (0 behaves as a direct
    // replace, with the same hook order).
    void replaceSceneWithFade(Scene* scene, float seconds, Color3 color = {0, 0, 0});
    [[nodiscard]] Scene* getRunningScene() const { return running_; }
    // True while a scene change is pending or a fade is under way.
    [[nodiscard]] bool isInTransition() const;

    // --- frame loop ---------------------------------------------------------------------------
    void setAnimationInterval(double seconds);
    [[nodiscard]] double getAnimationInterval() const { return interval_; }
    void stopAnimation();  // frames still poll input but run no updates, actions or drawing
    void startAnimation();
    [[nodiscard]] bool isAnimating() const { return animating_; }
    // Runs one frame that advanced `deltaSeconds` (exactly what updates and actions see).
    void runFrame(double deltaSeconds);
    // Runs `count` frames of exactly one frame interval each (headless tests).
    void stepFrames(int count);
    // Runs frames paced by the backend's clock until end() (the desktop program's main loop). A
    // frame advances the time since the previous one, at most 0.25 s, and one interval after
    // startAnimation.
    void mainLoop();
    // Ends the loop after the current frame.
    void end();
    [[nodiscard]] bool isEnding() const { return ending_; }
    [[nodiscard]] std::uint64_t frameCount() const { return frames_; }
    // The frame clock: the seconds advanced by every frame run so far, the current one included.
    // Frame n of frames stepped at 1/60 s is at n / 60 s.
    [[nodiscard]] double frameTime() const { return frameTime_; }
    // Runs every frame right after the backend's input poll, with the frame clock; what it delivers
    // (scripted input, see InputScript) is handled in that frame like the platform's own input.
    // An empty hook removes it.
    using FrameInputHook = std::function<void(Director&, double frameTime)>;
    void setFrameInputHook(FrameInputHook hook) { frameInputHook_ = std::move(hook); }
    // The draw list of the last frame drawn.
    [[nodiscard]] const DrawList& lastFrame() const { return drawList_; }
    // Frames drawn and handed to the backend so far.
    [[nodiscard]] std::uint64_t drawnFrameCount() const { return drawnFrames_; }

    // --- application hooks (the backend calls these) ------------------------------------------
    void setApplication(Application* app) { app_ = app; }
    void handleEnterBackground();
    void handleEnterForeground();
    void handleQuit();  // background handler, then end

    // --- services -----------------------------------------------------------------------------
    [[nodiscard]] EventDispatcher& getEventDispatcher();
    [[nodiscard]] ActionManager& getActionManager();
    [[nodiscard]] TextureCache& getTextureCache();
    [[nodiscard]] SpriteFrameCache& getSpriteFrameCache();
    [[nodiscard]] Audio& getAudio();
    [[nodiscard]] Backend& getBackend() { return *backend_; }
    void purgeUnusedTextures();

    // Per-frame callbacks for nodes that scheduled updates (used by Node).
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);

  private:
    void applySceneChange(double deltaSeconds);
    void abandonFade();
    void exitRunningScene();
    void enterScene(Scene* scene);
    // The sheets none of whose frames are in use, then every picture nothing else holds.
    void releaseUnusedPictures();
    void runUpdates(float deltaSeconds);
    [[nodiscard]] bool pictureMayHaveChanged() const;
    void draw();

    struct Impl;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Impl> impl_;
    Scene* running_ = nullptr;
    Application* app_ = nullptr;
    Size designSize_{480.0f, 800.0f};
    double interval_ = 1.0 / 60.0;
    std::uint64_t frames_ = 0;
    double frameTime_ = 0.0;
    FrameInputHook frameInputHook_;
    DrawList drawList_;
    std::uint64_t drawnFrames_ = 0;
    // What the last drawn frame saw: the node change count and the input count.
    std::uint64_t drawnChanges_ = 0;
    std::uint64_t drawnInputs_ = 0;
    bool redrawNeeded_ = true;  // the next frame draws whatever the counts say
    bool animating_ = true;
    bool ending_ = false;
    bool displayStats_ = false;
};

}  // namespace engine
