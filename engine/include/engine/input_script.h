#pragma once
// Scripted input for unattended runs: timed touches, keys and window changes written as text (the
// format: docs/input-script.md), delivered through the director exactly as a backend delivers the
// platform's input. Times are seconds on the director's frame clock, so with frames of a fixed
// interval a step lands on the same frame every run.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/geometry.h"

namespace engine {

class Director;

class InputScript {
  public:
    enum class Kind { Tap, Down, Move, Up, Key, Background, Foreground, Quit };

    struct Step {
        double time = 0.0;  // on the frame clock (Director::frameTime)
        Kind kind = Kind::Tap;
        Vec2 point;                    // touch steps: design points, origin bottom-left
        KeyCode key = KeyCode::Other;  // Key
        int line = 0;                  // where the step is written
    };

    // The script in `text`; nothing, with "line N: <what was expected>" in `error`, when a line is
    // malformed or the steps do not make sense in order (a move with no touch down, say).
    static std::optional<InputScript> parse(const std::string& text, std::string* error);
    // The script in a file; the error names the file.
    static std::optional<InputScript> load(const std::string& path, std::string* error);

    [[nodiscard]] const std::vector<Step>& steps() const { return steps_; }
    // Delivers, in order, the steps not delivered yet whose time is at most `frameTime`; returns
    // how many. The script's touch is touch 0 (the mouse's); going to the background or quitting
    // cancels it when it is down, as the platform does.
    std::size_t deliverDue(Director& director, double frameTime);
    [[nodiscard]] std::size_t remaining() const { return steps_.size() - next_; }

    // Makes `script` the director's frame input hook (replacing any), so every frame delivers the
    // steps due by its frame time. The handle shows how far the script has got.
    static std::shared_ptr<const InputScript> play(InputScript script, Director& director);

  private:
    void deliver(const Step& step, Director& director);

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool touchDown_ = false;
};

}  // namespace engine
