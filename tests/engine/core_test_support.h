#pragma once
// Shared pieces of the engine core tests: a director on the headless backend for each test, nodes
// that write their lifecycle hooks into a journal, and a log sink that keeps lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/headless_backend.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace core_test {

using Journal = std::vector<std::string>;

// A node that notes "<name>.enter", "<name>.finished", "<name>.exit" and "<name>.update" as they
// run, and "<name>.freed" when it is destroyed.
class JournalNode : public engine::Node {
  public:
    static JournalNode* create(std::string label, Journal& journal) {
        auto* node = new JournalNode(std::move(label), journal);
        node->init();
        node->autorelease();
        return node;
    }
    ~JournalNode() override { journal_.push_back(label_ + ".freed"); }
    void onEnter() override {
        Node::onEnter();
        journal_.push_back(label_ + ".enter");
    }
    void onEnterTransitionFinished() override {
        Node::onEnterTransitionFinished();
        journal_.push_back(label_ + ".finished");
    }
    void onExit() override {
        Node::onExit();
        journal_.push_back(label_ + ".exit");
    }
    void update(float /*deltaSeconds*/) override { journal_.push_back(label_ + ".update"); }

  protected:
    JournalNode(std::string label, Journal& journal) : label_(std::move(label)), journal_(journal) {
        setName(label_);
    }

  private:
    std::string label_;
    Journal& journal_;
};

// The same hooks for a whole scene.
class JournalScene : public engine::Scene {
  public:
    static JournalScene* create(std::string label, Journal& journal) {
        auto* scene = new JournalScene(std::move(label), journal);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~JournalScene() override { journal_.push_back(label_ + ".freed"); }
    void onEnter() override {
        Scene::onEnter();
        journal_.push_back(label_ + ".enter");
    }
    void onEnterTransitionFinished() override {
        Scene::onEnterTransitionFinished();
        journal_.push_back(label_ + ".finished");
    }
    void onExit() override {
        Scene::onExit();
        journal_.push_back(label_ + ".exit");
    }

  protected:
    JournalScene(std::string label, Journal& journal)
        : label_(std::move(label)), journal_(journal) {
        setName(label_);
    }

  private:
    std::string label_;
    Journal& journal_;
};

// Keeps the log lines written during its life.
class LogCapture {
  public:
    LogCapture() {
        previous_ = engine::setLogSink(
            [this](engine::LogLevel, const std::string& tag, const std::string& message) {
                lines_.push_back(tag + ": " + message);
            });
    }
    ~LogCapture() { engine::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

  private:
    engine::LogSink previous_;
    std::vector<std::string> lines_;
};

// A director on a fresh headless backend for every test, destroyed after it; 60 frames a second.
class DirectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto backend = std::make_unique<engine::HeadlessBackend>();
        backend_ = backend.get();
        director_ = std::make_unique<engine::Director>(std::move(backend));
        director_->setAnimationInterval(1.0 / 60.0);
    }
    void TearDown() override { director_.reset(); }

    engine::Director& director() { return *director_; }
    engine::HeadlessBackend& backend() { return *backend_; }

    // Runs a plain scene and steps the frame that makes it enter.
    engine::Scene* runScene() {
        engine::Scene* scene = engine::Scene::create();
        director_->runWithScene(scene);
        director_->stepFrames(1);
        return scene;
    }

    // Declared before the director, so probes on its scenes can still write while it is torn down.
    Journal journal_;
    std::unique_ptr<engine::Director> director_;
    engine::HeadlessBackend* backend_ = nullptr;
};

}  // namespace core_test
