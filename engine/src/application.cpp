/*
 * Tracks the current application object and runs it: a director is built around the backend,
 * prepare sees it before onLaunched() does, and the main loop runs only if the launch succeeds.
 */
#include "engine/application.h"

#include "engine/director.h"
#include "engine/log.h"

namespace engine {
namespace {

Application* currentApplication = nullptr;

}  // namespace

// The newest application object is the running one (a host restart replaces the earlier instance).
Application::Application() {
    currentApplication = this;
}

Application::~Application() {
    // An older instance destroyed after its successor was made must not clear the successor's
    // entry.
    if (currentApplication == this) currentApplication = nullptr;
}

Application* Application::getInstance() {
    return currentApplication;
}

void Application::setAnimationInterval(double seconds) {
    if (Director::exists()) Director::getInstance()->setAnimationInterval(seconds);
}

int runApplication(Application& app, std::unique_ptr<Backend> backend,
                   const std::function<void(Director&)>& prepare) {
    Director director(std::move(backend));
    director.setApplication(&app);
    if (prepare) prepare(director);
    if (!app.onLaunched()) {
        logError("Application", "start-up failed; ending");
        return 1;
    }
    director.mainLoop();
    return 0;
}

}  // namespace engine
