// Log lines: one per message, to stderr or to an installed sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"

namespace {

TEST(Log, LinesGoToStderrAsLevelTagAndText) {
    ::testing::internal::CaptureStderr();
    // The level is written in brackets, then the tag, a colon and the text, with one newline per
    // call and nothing else on the line.
    engine::logWarning("Files", "cannot read 'x.plist'");
    engine::logError("Director", "the scene to show is null");
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "[warning] Files: cannot read 'x.plist'\n[error] Director: the scene to show is null\n");
}

TEST(Log, AnInstalledSinkTakesEveryLineUntilRemoved) {
    struct Line {
        engine::LogLevel level;
        std::string tag;
        std::string message;
    };
    std::vector<Line> lines;
    // The sink writes into the local list by reference, so it has to be taken out again before
    // this test returns. The earlier sink is kept for that purpose.
    const engine::LogSink previous = engine::setLogSink(
        [&](engine::LogLevel level, const std::string& tag, const std::string& message) {
            lines.push_back({level, tag, message});
        });
    engine::logInfo("Audio", "volume 0.5");
    engine::log(engine::LogLevel::Debug, "Node", "detail");
    // Putting the old sink back returns the one just in use, checked below. This happens before
    // the ASSERT, so even an early return leaves no sink pointing at a dead list.
    const engine::LogSink mine = engine::setLogSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[0].tag, "Audio");
    EXPECT_EQ(lines[0].message, "volume 0.5");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Debug);
    EXPECT_TRUE(static_cast<bool>(mine));
    engine::logInfo("Audio", "after");
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
