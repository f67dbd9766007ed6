#pragma once
// The yardstick for the computer's hard move: a plain minimax over the whole remaining tree on one
// 9-cell array, moves made and taken back, with the game's rules (+100 O has a line, -100 X has
// one, X's line counting first, 0 a full board; no depth; O maximises, X minimises, ties to the
// lowest cell). No tables, no pruning: what a straightforward solver costs on this machine.
#include <array>
#include <cstddef>
#include <cstdint>

namespace bench {

class PlainMinimax {
  public:
    using Board = std::array<int, 9>;

    // The cell O plays on `board`, or -1 on a finished board; counts the positions visited.
    int bestCellForO(Board board) {
        nodes_ = 0;
        return search(board, 2).cell;
    }
    [[nodiscard]] std::uint64_t nodes() const { return nodes_; }

  private:
    struct Answer {
        int score;
        int cell;
    };

    static bool hasLine(const Board& b, int player) {
        static constexpr std::size_t kLines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                                     {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};
        for (const auto& l : kLines) {
            if (b[l[0]] == player && b[l[1]] == player && b[l[2]] == player) return true;
        }
        return false;
    }

    Answer search(Board& b, int toMove) {
        ++nodes_;
        if (hasLine(b, 1)) return {-100, -1};
        if (hasLine(b, 2)) return {100, -1};
        Answer best{toMove == 2 ? -100000 : 100000, -1};
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (b[i] != 0) continue;
            b[i] = toMove;
            const int score = search(b, toMove == 2 ? 1 : 2).score;
            b[i] = 0;
            if (toMove == 2 ? score > best.score : score < best.score) {
                best = {score, static_cast<int>(i)};
            }
        }
        if (best.cell == -1) return {0, -1};  // a full board without a line
        return best;
    }

    std::uint64_t nodes_ = 0;
};

}  // namespace bench
