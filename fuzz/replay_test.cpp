// Every seed of the fuzzing corpora and every kept regression case, run through its harness: a
// broken promise stops the test with the harness's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A folder that does not exist sets `error`, so the loop ends at once and the list comes back
// empty instead of an exception being thrown. The order a directory is walked in is unspecified;
// sorting makes each run take the inputs in the same order.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

class Replay : public testing::TestWithParam<trelline::fuzz::Harness> {};

TEST_P(Replay, EverySeedAndRegressionCaseKeepsTheHarnessPromises) {
    const fs::path root = TRELLINE_FUZZ_DIR;
    const std::vector<fs::path> seeds = filesIn(root / "corpus" / GetParam().name);
    EXPECT_FALSE(seeds.empty()) << "no seeds in " << (root / "corpus" / GetParam().name);
    std::vector<fs::path> inputs = seeds;
    // An empty or absent regressions folder is fine here, unlike the seeds, whose absence fails
    // the test above.
    for (const fs::path& kept : filesIn(root / "regressions" / GetParam().name))
        inputs.push_back(kept);
    for (const fs::path& path : inputs) {
        // Set before the run, because a broken promise stops the whole program and its message is
        // the one place left to name the input.
        trelline::fuzz::nameInput(path.string());
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        GetParam().run(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, Replay, testing::ValuesIn(trelline::fuzz::kHarnesses),
                         [](const testing::TestParamInfo<trelline::fuzz::Harness>& param) {
                             // Becomes part of the test's name, so a harness name has to keep to
                             // letters, digits and underscores.
                             return std::string(param.param.name);
                         });

}  // namespace
