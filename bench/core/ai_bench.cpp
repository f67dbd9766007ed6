// The computer opponent's cost per move. The hard search is exhaustive, so its worst case is the
// largest tree play can hand it: the computer's second move after it opened, with seven free cells
// (the first move of every difficulty is a random draw, which costs nothing to speak of).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/AiController.h"
#include "core/Level.h"

namespace {

Level openingOf(int computerCell, int personCell) {
    Level level;
    level.cells[static_cast<std::size_t>(computerCell)] = 2;
    level.cells[static_cast<std::size_t>(personCell)] = 1;
    return level;
}

AiController controller(core::AI_MODE mode) {
    AiController ai;
    ai.setAiMode(mode);
    return ai;
}

// Args: the computer's opening cell, the person's answer.
void BM_HardSecondMove(benchmark::State& state) {
    const Level level =
        openingOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    AiController ai = controller(core::HARD);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
}
BENCHMARK(BM_HardSecondMove)
    ->ArgNames({"O", "X"})
    ->Args({0, 4})  // corner, centre
    ->Args({4, 0})  // centre, corner
    ->Args({4, 1})  // centre, edge
    ->Args({1, 4})  // edge, centre
    ->Args({0, 8})  // opposite corners
    ->Args({1, 7})  // opposite edges: the largest tree of the 72 openings (9,400 nodes)
    ->Unit(benchmark::kMillisecond);

// The same search from X's first piece with O to answer: six free cells once X opened.
void BM_HardAnswerAfterXOpened(benchmark::State& state) {
    Level level = openingOf(4, 0);
    level.cells[8] = 1;  // X 0 and 8, O 4: six free
    AiController ai = controller(core::HARD);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
}
BENCHMARK(BM_HardAnswerAfterXOpened)->Unit(benchmark::kMicrosecond);

void BM_EasyMove(benchmark::State& state) {
    srand48(1);
    const Level level = openingOf(4, 0);
    AiController ai = controller(core::EASY);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
}
BENCHMARK(BM_EasyMove);

void BM_MediumMove(benchmark::State& state) {
    srand48(1);
    const Level level = openingOf(4, 0);
    AiController ai = controller(core::MEDIUM);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
}
BENCHMARK(BM_MediumMove);

}  // namespace
