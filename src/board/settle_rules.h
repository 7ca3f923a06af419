#pragma once
// Where the blocks of a board will rest once everything under way has
// settled. A clear lowers the row fields of the blocks above it at once but
// closes emptied columns only when its last block has gone, so between the
// two a column can stand empty with blocks to its right. Saving the level
// then must not keep that gap: this rule gives each block its final cell.
#include <array>

#include "board/cells.h"
#include "board/group_rules.h"
#include "engine/ref_list.h"

namespace board {

// The column a block in column `col` ends in: one further left for every
// empty column to its left (a higher column number), as closeEmptyColumns
// moves it.
inline int settledColumn(const std::array<int, kColumns>& counts, int col) {
    int shift = 0;
    for (int i = col + 1; i <= kColumns; ++i)
        if (counts[i - 1] == 0) ++shift;
    return col + shift;
}

// Calls place(block, column, row) for every block of the board with the cell
// it settles in, in board order. Blocks whose fields lie off the board are
// skipped. Nothing on the board changes.
template <class B, class F>
void forEachSettledCell(const eng::RefList<B>& board, F&& place) {
    const auto counts = columnCounts(board);
    for (const auto& b : board) {
        const int c = b->getCol(), r = b->getRow();
        if (c < 1 || c > kColumns || r < 1 || r > kRows) continue;
        place(*b, settledColumn(counts, c), r);
    }
}

}  // namespace board
