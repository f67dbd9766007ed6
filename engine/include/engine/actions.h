#pragma once
// The actions the game uses. Every factory returns an autoreleased action to pass to
// Node::runAction.
#include <functional>
#include <initializer_list>

#include "engine/action.h"
#include "engine/geometry.h"

namespace engine {
class Animation;
}

namespace engine::actions {

TimedAction* moveTo(float seconds, Vec2 position);
TimedAction* moveBy(float seconds, Vec2 offset);
TimedAction* scaleTo(float seconds, float scale);
TimedAction* scaleTo(float seconds, float scaleX, float scaleY);
TimedAction* rotateBy(float seconds, float degreesClockwise);
TimedAction* fadeIn(float seconds);   // to opacity 255
TimedAction* fadeOut(float seconds);  // to opacity 0
TimedAction* fadeTo(float seconds, std::uint8_t opacity);
TimedAction* delay(float seconds);
// Calls `function` once, when the action is reached (zero duration). Bind a member with a lambda.
TimedAction* call(std::function<void()> function);
// Runs the actions one after another.
TimedAction* sequence(std::initializer_list<TimedAction*> steps);
// Runs the actions together; lasts as long as the longest.
TimedAction* spawn(std::initializer_list<TimedAction*> parts);
TimedAction* repeat(TimedAction* action, unsigned times);
// Restarts the action each time it ends; never done (stop it explicitly).
Action* repeatForever(TimedAction* action);
// Elastic easing of an inner action; `period` as in the classic elastic curve (0.3 is the usual).
TimedAction* elasticIn(TimedAction* inner, float period = 0.3f);
TimedAction* elasticOut(TimedAction* inner, float period = 0.3f);
// Shows the animation's frames on the target sprite, the first one as soon as it starts, then
// (restoreOriginal) the sprite's own picture again.
TimedAction* animate(Animation* animation, bool restoreOriginal = false);

}  // namespace engine::actions
