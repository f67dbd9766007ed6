// The computer opponent's cost per move, beside a plain minimax (PlainMinimax.h) on the same
// positions in the same run. The hard search's worst case is the largest tree play can hand it:
// the computer's second move after it opened, with seven free cells (the first move of every
// difficulty is a random draw, which costs nothing to speak of). Each benchmark also reports the
// heap allocations of one move (counted by this program's operator new) and, for the yardstick,
// the positions it visits.

// The counting operator new below hands out malloc's memory and its delete frees it; the compiler,
// seeing both inlined, would take that for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "PlainMinimax.h"
#include "core/AiController.h"
#include "core/Level.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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

// The heap allocations of one call of `move`, counted outside the timed loop.
template <typename Move>
void countAllocations(benchmark::State& state, Move&& move) {
    const std::uint64_t before = allocations.load();
    benchmark::DoNotOptimize(move());
    state.counters["allocs"] = static_cast<double>(allocations.load() - before);
}

// Args: the computer's opening cell, the person's answer.
void BM_HardSecondMove(benchmark::State& state) {
    const Level level =
        openingOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    AiController ai = controller(core::HARD);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
    countAllocations(state, [&] { return ai.getMove(level); });
}

// The yardstick on the same boards. The openings never allow an immediate win or block, so the
// game's move there is the minimax cell.
void BM_PlainMinimaxSecondMove(benchmark::State& state) {
    bench::PlainMinimax::Board board{};
    board[static_cast<std::size_t>(state.range(0))] = 2;
    board[static_cast<std::size_t>(state.range(1))] = 1;
    bench::PlainMinimax solver;
    for (auto _ : state) benchmark::DoNotOptimize(solver.bestCellForO(board));
    state.counters["nodes"] = static_cast<double>(solver.nodes());
    countAllocations(state, [&] { return solver.bestCellForO(board); });
}

void openings(benchmark::internal::Benchmark* b) {
    b->ArgNames({"O", "X"})
        ->Args({0, 4})  // corner, centre
        ->Args({4, 0})  // centre, corner
        ->Args({4, 1})  // centre, edge
        ->Args({1, 4})  // edge, centre
        ->Args({0, 8})  // opposite corners
        ->Args({1, 7})  // opposite edges: the largest tree of the 72 openings (9,400 nodes)
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_HardSecondMove)->Apply(openings);
BENCHMARK(BM_PlainMinimaxSecondMove)->Apply(openings);

// The same search from X's first piece with O to answer: six free cells once X opened.
void BM_HardAnswerAfterXOpened(benchmark::State& state) {
    Level level = openingOf(4, 0);
    level.cells[8] = 1;  // X 0 and 8, O 4: six free
    AiController ai = controller(core::HARD);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
    countAllocations(state, [&] { return ai.getMove(level); });
}
BENCHMARK(BM_HardAnswerAfterXOpened)->Unit(benchmark::kMicrosecond);

void BM_EasyMove(benchmark::State& state) {
    srand48(1);
    const Level level = openingOf(4, 0);
    AiController ai = controller(core::EASY);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
    countAllocations(state, [&] { return ai.getMove(level); });
}
BENCHMARK(BM_EasyMove);

void BM_MediumMove(benchmark::State& state) {
    srand48(1);
    const Level level = openingOf(4, 0);
    AiController ai = controller(core::MEDIUM);
    for (auto _ : state) benchmark::DoNotOptimize(ai.getMove(level));
    countAllocations(state, [&] { return ai.getMove(level); });
}
BENCHMARK(BM_MediumMove);

}  // namespace
