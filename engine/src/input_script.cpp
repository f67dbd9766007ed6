// Scripted input: the text format's parser and the player that hands due steps to the director.
#include "engine/input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "action_timing.h"
#include "engine/director.h"
#include "engine/whole_file.h"

namespace engine {
namespace {

using Kind = InputScript::Kind;

// The script's one finger; the mouse's id, as a person at the desktop would touch.
constexpr int kScriptTouch = 0;

constexpr std::pair<std::string_view, Kind> kKinds[] = {
    {"tap", Kind::Tap},
    {"down", Kind::Down},
    {"move", Kind::Move},
    {"up", Kind::Up},
    {"key", Kind::Key},
    {"background", Kind::Background},
    {"foreground", Kind::Foreground},
    {"quit", Kind::Quit},
};
constexpr const char* kKindList = "tap, down, move, up, key, background, foreground or quit";

// The words are views into the line and copy nothing, so they must not outlive the text given to
// parse.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A decimal number: an optional '-', digits with an optional point, an optional exponent. Read
// with strtod, not std::from_chars: the browser build's standard library (emscripten's libc++)
// has no from_chars for floating point. What strtod takes beyond that form (leading spaces, '+',
// hexadecimal, inf, nan) is refused before it is asked; the program never changes the C locale,
// so the point is '.'.
std::optional<double> numberOf(std::string_view word) {
    const bool decimalOnly = std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    if (word.empty() || !decimalOnly || word.front() == '+') return std::nullopt;
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string text(word);
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    // The character test still lets '1-2' and '1e999' through. strtod stops at the '-' of the
    // first, short of the end, and turns the second into infinity, so both are refused here.
    if (stop != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string quoted(std::string_view word) {
    return "'" + std::string(word) + "'";
}

// Reads the lines in order; besides each line's shape it checks that the steps make sense one
// after another, as a platform's input would (a touch goes down before it moves or comes up).
class Parser {
  public:
    // Empty when the line is fine (or blank); else what was expected.
    std::string line(std::string_view text, int number, std::vector<InputScript::Step>& steps) {
        // A comment may also follow a step; a line that holds nothing else counts as blank.
        if (const std::size_t comment = text.find('#'); comment != std::string_view::npos) {
            text = text.substr(0, comment);
        }
        const std::vector<std::string_view> words = wordsOf(text);
        if (words.empty()) return {};

        const std::optional<double> time = numberOf(words[0]);
        if (!time || *time < 0.0) {
            return "expected a time in seconds (0 or more), got " + quoted(words[0]);
        }
        // Equal times pass, and their steps run in file order. deliverDue stops at the first step
        // that is not due, so a time that went back would be held up behind a later one.
        if (!steps.empty() && *time < lastTime_) {
            return "time " + std::string(words[0]) + " comes before the previous step's " +
                   lastTimeText_ + "; times must not go back";
        }
        if (words.size() < 2) return std::string("expected a step after the time: ") + kKindList;
        const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                       [&](const auto& entry) { return entry.first == words[1]; });
        if (kind == std::end(kKinds)) {
            return std::string("expected ") + kKindList + ", got " + quoted(words[1]);
        }
        // Tested only after the word is known to name a step, so a misspelt step after a quit is
        // reported as misspelt.
        if (quitLine_ != 0) {
            return "nothing can follow the quit of line " + std::to_string(quitLine_);
        }

        InputScript::Step step;
        step.time = *time;
        step.kind = kind->second;
        step.line = number;
        // Counts the words taken so far, the time and the name. arguments raises it for the kinds
        // that take more, and a word beyond it is an error.
        std::size_t used = 2;
        if (std::string problem = arguments(words, step, used); !problem.empty()) return problem;
        if (used < words.size()) return "unexpected " + quoted(words[used]) + " after the step";
        // sequence changes the parser's state, so it runs last, once the line's shape is accepted.
        if (std::string problem = sequence(step, kind->first); !problem.empty()) return problem;

        lastTime_ = *time;
        // Kept as written, so that the message about a time going back shows the script's own
        // spelling.
        lastTimeText_ = std::string(words[0]);
        steps.push_back(step);
        return {};
    }

  private:
    // Fills in the step's point or key from the words after its name and returns the problem,
    // empty for none. Kinds without arguments leave `used` alone, so `2.5 quit now` fails in line
    // with "unexpected 'now' after the step".
    static std::string arguments(const std::vector<std::string_view>& words,
                                 InputScript::Step& step, std::size_t& used) {
        const std::string_view name = words[1];
        switch (step.kind) {
            case Kind::Tap:
            case Kind::Down:
            case Kind::Move:
            case Kind::Up: {
                const std::string expected =
                    std::string(name) + " expects x and y in design points";
                if (words.size() < 4) return expected;
                const std::optional<double> x = numberOf(words[2]);
                if (!x) return expected + ", got " + quoted(words[2]);
                const std::optional<double> y = numberOf(words[3]);
                if (!y) return expected + ", got " + quoted(words[3]);
                step.point = {static_cast<float>(*x), static_cast<float>(*y)};
                used = 4;
                return {};
            }
            case Kind::Key: {
                const std::string expected = "key expects back or a digit from 1 to 9";
                if (words.size() < 3) return expected;
                const std::string_view key = words[2];
                if (key == "back") {
                    step.key = KeyCode::Back;
                } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
                    // Only '1' to '9' get here, and the result is dereferenced without a test. A
                    // wider range needs keyOfDigit to have an answer for the new digits too.
                    step.key = *keyOfDigit(key[0] - '0');
                } else {
                    return expected + ", got " + quoted(key);
                }
                used = 3;
                return {};
            }
            case Kind::Background:
            case Kind::Foreground:
            case Kind::Quit:
                return {};
        }
        return {};
    }

    std::string sequence(const InputScript::Step& step, std::string_view name) {
        switch (step.kind) {
            case Kind::Tap:
            case Kind::Down:
                if (downLine_ != 0) {
                    return std::string(name) + " while the touch of line " +
                           std::to_string(downLine_) + " is down; expected its up first";
                }
                // A tap goes down and up within one step, so it leaves no touch open.
                if (step.kind == Kind::Down) downLine_ = step.line;
                return {};
            case Kind::Move:
            case Kind::Up:
                if (downLine_ == 0) {
                    return std::string(name) + " with no touch down; expected a down first";
                }
                if (step.kind == Kind::Up) downLine_ = 0;
                return {};
            case Kind::Key:
                return {};
            case Kind::Background:
                if (backgroundLine_ != 0) {
                    return "background while already in the background since line " +
                           std::to_string(backgroundLine_);
                }
                backgroundLine_ = step.line;
                // deliver does the same when it plays this step, so a move or up after it needs a
                // new down.
                downLine_ = 0;  // the touch is cancelled
                return {};
            case Kind::Foreground:
                if (backgroundLine_ == 0) return "foreground with no background before it";
                backgroundLine_ = 0;
                return {};
            case Kind::Quit:
                // A touch may still be down here; deliver cancels it before it quits.
                quitLine_ = step.line;
                return {};
        }
        return {};
    }

    double lastTime_ = 0.0;
    std::string lastTimeText_;
    int downLine_ = 0;  // the line of the touch that is down, 0 for none
    // The line of the background still in force. Line numbers start at 1, so 0 can mean none.
    int backgroundLine_ = 0;
    int quitLine_ = 0;
};

}  // namespace

// Feeds the lines to one Parser, which carries the sequence state from line to line, and stops at
// the first problem, so the result is a whole script or nullopt. `error` may be null and is left
// alone on success. An empty text gives a script without steps.
std::optional<InputScript> InputScript::parse(const std::string& text, std::string* error) {
    InputScript script;
    Parser parser;
    // Lines end at '\n', a '\r' before it is dropped, and the last line needs no '\n'; a final
    // '\n' ends the last line rather than starting an empty one.
    const std::string_view all(text);
    std::size_t start = 0;
    for (int number = 1; start < all.size(); ++number) {
        std::size_t end = all.find('\n', start);
        // Without a final '\n', start becomes size + 1 below, which also ends the loop.
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string problem = parser.line(line, number, script.steps_);
        if (!problem.empty()) {
            if (error != nullptr) *error = "line " + std::to_string(number) + ": " + problem;
            return std::nullopt;
        }
    }
    return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& problem) -> std::optional<InputScript> {
        if (error != nullptr) *error = "input script '" + path + "': " + problem;
        return std::nullopt;
    };
    std::string text;
    switch (readWholeFile(path, text)) {
        case WholeFileStatus::Read:
            break;
        case WholeFileStatus::Missing:
        case WholeFileStatus::NotRegular:
            return fail("no such file");
        case WholeFileStatus::TooLarge:
        case WholeFileStatus::CannotOpen:
        case WholeFileStatus::CannotRead:
            return fail("cannot be read");
    }
    // parse reports into a local text, so the path can be added and a null `error` is dealt with
    // in `fail` alone.
    std::string problem;
    std::optional<InputScript> script = parse(text, &problem);
    if (!script) return fail(problem);
    return script;
}

// Delivers the steps that have come due by frameTime and returns their number. next_ only moves
// forward here, so a step is not repeated, and a late frame catches up on several at once. A step
// up to kTimeTolerance after the frame still counts as due, so rounding in the times does not push
// it to the next one.
std::size_t InputScript::deliverDue(Director& director, double frameTime) {
    std::size_t delivered = 0;
    while (next_ < steps_.size() && steps_[next_].time <= frameTime + kTimeTolerance) {
        // The step is copied and next_ moved on before delivery, so a call back into this method
        // would go on with the following step instead of repeating this one.
        const Step step = steps_[next_++];
        deliver(step, director);
        ++delivered;
    }
    return delivered;
}

void InputScript::deliver(const Step& step, Director& director) {
    EventDispatcher& dispatcher = director.getEventDispatcher();
    // Only a Down step sets touchDown_, so nothing is cancelled when no touch is open, and a
    // second call does nothing.
    auto cancelTouch = [&] {
        if (touchDown_) dispatcher.handleTouchCancelled(kScriptTouch);
        touchDown_ = false;
    };
    switch (step.kind) {
        case Kind::Tap:
            // Both halves go out in the same call, so touchDown_ need not change.
            dispatcher.handleTouchBegan(kScriptTouch, step.point);
            dispatcher.handleTouchEnded(kScriptTouch, step.point);
            break;
        case Kind::Down:
            dispatcher.handleTouchBegan(kScriptTouch, step.point);
            touchDown_ = true;
            break;
        case Kind::Move:
            dispatcher.handleTouchMoved(kScriptTouch, step.point);
            break;
        case Kind::Up:
            dispatcher.handleTouchEnded(kScriptTouch, step.point);
            touchDown_ = false;
            break;
        case Kind::Key:
            // The release follows at once; a script cannot hold a key down.
            dispatcher.handleKey(step.key, true);
            dispatcher.handleKey(step.key, false);
            break;
        case Kind::Background:
            // The cancel goes out first, so listeners see the touch end before the director enters
            // the background.
            cancelTouch();
            director.handleEnterBackground();
            break;
        case Kind::Foreground:
            director.handleEnterForeground();
            break;
        case Kind::Quit:
            cancelTouch();
            director.handleQuit();
            break;
    }
}

// The hook and the caller share the player, so playback goes on even if the caller drops the
// result. The caller's pointer is to const: it can look at the script but not advance it.
std::shared_ptr<const InputScript> InputScript::play(InputScript script, Director& director) {
    auto player = std::make_shared<InputScript>(std::move(script));
    director.setFrameInputHook(
        [player](Director& target, double frameTime) { player->deliverDue(target, frameTime); });
    return player;
}

}  // namespace engine
