// Taps while the board is still dealing in: whatever the timing of the taps,
// the entrance and the falls they start, every block ends on its cell.
#include <cmath>
#include <cstdio>

#include "session_fixture.h"

namespace {

using fixture::GameSession;

struct Cell {
    int col, row;
};

// The lowest pair of one colour on the dealt board: clearing it makes the
// most blocks above fall while they are still coming in.
bool lowestPair(const nlohmann::json& board, Cell& out) {
    int colour[11][11];
    for (auto& c : colour)
        for (int& v : c) v = -1;
    for (const auto& b : board) colour[b["col"].get<int>()][b["row"].get<int>()] = b["colour"];
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 10; ++c) {
            if (colour[c][r] < 0) continue;
            if ((r < 10 && colour[c][r + 1] == colour[c][r]) || (c < 10 && colour[c + 1][r] == colour[c][r])) {
                out = {c, r};
                return true;
            }
        }
    return false;
}

std::string tapAt(const Cell& c) {
    char line[64];
    std::snprintf(line, sizeof line, "tap %g %g\n", fixture::cellX(c.col), fixture::cellY(c.row));
    return line;
}

// Every block rests on the cell its column and row name, under the tag of
// that cell, and each cell holds at most one block.
void expectSettled(const nlohmann::json& game) {
    std::set<int> tags;
    for (const auto& b : game["board"]) {
        const int col = b["col"], row = b["row"], tag = b["tag"];
        SCOPED_TRACE("block " + std::to_string(tag));
        EXPECT_EQ(tag, 1000 + (col - 1) * 10 + row);
        EXPECT_TRUE(tags.insert(tag).second) << "two blocks on one cell";
        EXPECT_NEAR(b["x"].get<double>(), 1536 - 153.6 * col + 76.8, 1.0);
        EXPECT_NEAR(b["y"].get<double>(), 135 * row - 67.5, 1.0);
        EXPECT_EQ(b["opacity"], 255);
    }
    // No gaps: a column's rows run 1..n.
    std::map<int, int> height, count;
    for (const auto& b : game["board"]) {
        const int col = b["col"], row = b["row"];
        height[col] = std::max(height[col], row);
        ++count[col];
    }
    for (const auto& [col, h] : height) EXPECT_EQ(count[col], h) << "gap in column " << col;
}

TEST_F(GameSession, TapsDuringTheDealLeaveEveryBlockOnItsCell) {
    // Seconds after "new game" of the first and a second tap; the blocks
    // drop in from 0.05 s to about 0.8 s, and from 0.2 s on the first tap
    // finds its pair near enough to its cell to clear it.
    const struct {
        double first, second;
    } times[] = {{0.15, 0.0}, {0.2, 0.0}, {0.25, 0.0}, {0.3, 0.0}, {0.35, 0.0}, {0.4, 0.0},
                 {0.5, 0.0},  {0.6, 0.0}, {0.8, 0.0},  {0.2, 0.1}, {0.2, 0.3}, {0.25, 0.2}, {0.3, 0.35}};
    for (int seed : {3, 8}) {
        for (const auto& t : times) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", taps at " + std::to_string(t.first) + " +" +
                         std::to_string(t.second));
            writeStore(fixture::playedStore());
            auto o = options();
            o.seed = seed;
            launch(o);
            auto dealt = run("press btn_start\ndump\n");
            ASSERT_EQ(dealt.size(), 1u);
            Cell pair{};
            ASSERT_TRUE(lowestPair(dealt[0]["game"]["board"], pair));
            std::string script;
            if (t.first > 0) script += "wait " + std::to_string(t.first) + "\n";
            script += tapAt(pair);
            if (t.second > 0) {
                // Whatever is at the same cell then: a fresh group still falling in.
                script += "wait " + std::to_string(t.second) + "\n" + tapAt(pair);
            }
            script += "wait 4\ndump\n";
            auto settled = run(script);
            ASSERT_EQ(settled.size(), 1u);
            const auto& game = settled[0]["game"];
            if (t.first >= 0.2) {
                EXPECT_LT(game["board"].size(), 100u) << "the tap cleared nothing";
            }
            expectSettled(game);
            if (HasFailure()) return;
        }
    }
}

}  // namespace

namespace {

TEST_F(GameSession, ChallengeRefillsLandOnTheirCells) {
    // A refilled block is made four rows up with the small random offset
    // every new block gets; its fall must end on the cell all the same.
    writeStore(fixture::playedStore());
    launch();
    auto dealt = run("press btn_challenge\nwait 1\npress btn_level1\nwait 1\npress btn_start_challenge\nwait 2\ndump\n");
    ASSERT_EQ(dealt.size(), 1u);
    const auto& game = dealt[0]["game"];
    ASSERT_FALSE(game.is_null());
    ASSERT_TRUE(game["challengeRun"].get<bool>());
    for (int clear = 0; clear < 3; ++clear) {
        SCOPED_TRACE("clear " + std::to_string(clear));
        auto before = run("dump\n")[0]["game"];
        Cell pair{};
        ASSERT_TRUE(lowestPair(before["board"], pair));
        auto after = run(tapAt(pair) + "wait 3\ndump\n")[0]["game"];
        EXPECT_EQ(after["board"].size(), 100u) << "the board is kept full";
        expectSettled(after);
    }
}

}  // namespace
