/*
 * Finds the connected same-coloured groups in a dumped board and turns a chosen one into a tap
 * command for the session script. A group describes the board as dumped, so tests must dump again
 * after each clear.
 */
#pragma once
// The same-coloured groups of a dumped board, for tests that play a dealt
// board by tapping its groups.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "session_fixture.h"

namespace fixture {

struct Group {
    // The cell is the first one the scan meets, so it is always a member of the group and can be
    // tapped.
    int col = 0, row = 0, colour = -1, size = 0;
};

// Largest first; lone blocks are groups of one.
inline std::vector<Group> groupsOf(const nlohmann::json& game) {
    // Cells count from 1 to 10; the spare border and empty cells hold -1, which matches no block.
    std::array<std::array<int, 12>, 12> colour;
    for (auto& c : colour) c.fill(-1);
    for (const auto& b : game["board"]) colour[b["col"].get<int>()][b["row"].get<int>()] = b["colour"];
    std::array<std::array<bool, 12>, 12> seen{};
    std::vector<Group> out;
    for (int c = 1; c <= 10; ++c)
        for (int r = 1; r <= 10; ++r) {
            if (seen[c][r] || colour[c][r] < 0) continue;
            Group g{c, r, colour[c][r], 0};
            std::vector<std::pair<int, int>> todo{{c, r}};
            seen[c][r] = true;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                ++g.size;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 1 || nx > 10 || ny < 1 || ny > 10 || seen[nx][ny] || colour[nx][ny] != g.colour) continue;
                    // Marked when queued, not when taken out, so a cell reached from two
                    // neighbours is counted once.
                    seen[nx][ny] = true;
                    todo.push_back({nx, ny});
                }
            }
            out.push_back(g);
        }
    // Stable, so equal sizes keep scan order and a seeded run taps the same groups.
    std::stable_sort(out.begin(), out.end(), [](const Group& a, const Group& b) { return a.size > b.size; });
    return out;
}

inline std::string tapOn(const Group& g) {
    return tapCell(g.col, g.row);
}

}  // namespace fixture
