#pragma once
// A candidate of the hard search: a cell and its minimax score (+100 the computer wins, -100 the
// person wins, 0 a draw). Terminal positions carry only a score; their index stays -1.
struct AiMove {
    AiMove() = default;
    explicit AiMove(int score_) : score(score_) {}

    int index = -1;
    int score = 0;
};
