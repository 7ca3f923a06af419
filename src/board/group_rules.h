#pragma once
// The rules of the board as plain functions over lists of blocks: group
// search, collapse bookkeeping and the largest local group of the dead-board
// test. They work on any block type with tag()/setTag(), getNum(),
// getRow()/setRow(), getCol()/setCol(), held in eng::RefList, so the game and
// the tests run the same code.
#include <algorithm>
#include <array>

#include "board/cells.h"
#include "engine/ref_list.h"

namespace board {

inline constexpr int kSearchPasses = 10;

// The block on the board with `tag`, or nullptr. Blocks being cleared have
// left the board list already, so they are never found.
template <class B>
B* findByTag(const eng::RefList<B>& board, int tag) {
    for (const auto& b : board)
        if (b->tag() == tag) return b.get();
    return nullptr;
}

template <class B>
bool groupHasTag(const eng::RefList<B>& group, int tag) {
    for (const auto& b : group)
        if (b->tag() == tag) return true;
    return false;
}

// Appends every neighbour of the block at `tag` whose colour is `colour` and
// which is not in the group yet. Neighbour order: column + 1, column - 1,
// row + 1, row - 1.
template <class B>
void appendSameColourNeighbours(const eng::RefList<B>& board, eng::RefList<B>& group, int tag, int colour) {
    const int col = colOfTag(tag), row = rowOfTag(tag);
    const std::array<std::pair<bool, int>, 4> neighbours{{
        {col <= 9, tag + 10},
        {col >= 2, tag - 10},
        {row <= 9, tag + 1},
        {row >= 2, tag - 1},
    }};
    for (auto [inside, ntag] : neighbours) {
        if (!inside) continue;
        B* n = findByTag(board, ntag);
        if (n && n->getNum() == colour && !groupHasTag(group, ntag)) group.append(n);
    }
}

// Grows the group by exactly ten passes: each pass looks at the blocks that
// were in the group when it began, so a path longer than ten steps is cut.
template <class B>
void growGroup(const eng::RefList<B>& board, eng::RefList<B>& group, int colour) {
    for (int pass = 0; pass < kSearchPasses; ++pass) {
        const size_t n = group.count();
        for (size_t i = 0; i < n; ++i) appendSameColourNeighbours(board, group, group.at(i)->tag(), colour);
    }
}

// First stage of the collapse: every block above a group block (by the group
// block's tag) has its row field lowered by one; tags stay as they are.
template <class B>
void lowerRowsAbove(const eng::RefList<B>& board, const eng::RefList<B>& group) {
    for (const auto& g : group) {
        const int col = colOfTag(g->tag()), row = rowOfTag(g->tag());
        for (int i = row + 1; i <= kRows; ++i)
            if (B* above = findByTag(board, tagOf(col, i))) above->setRow(above->getRow() - 1);
    }
}

template <class B>
void renumberTags(const eng::RefList<B>& board) {
    for (const auto& b : board) b->setTag(990 + 10 * b->getCol() + b->getRow());
}

template <class B>
std::array<int, kColumns> columnCounts(const eng::RefList<B>& board) {
    std::array<int, kColumns> counts{};
    for (const auto& b : board)
        if (b->getCol() >= 1 && b->getCol() <= kColumns) ++counts[b->getCol() - 1];
    return counts;
}

// Closes empty columns towards the left edge. The counts are taken once; for
// each empty column i (ascending) every block whose column field is now below
// i moves one column left: `onShift(block)` is called first (for its
// animation), then the tag grows by 10 and the column field by 1.
template <class B, class F>
void closeEmptyColumns(const eng::RefList<B>& board, F&& onShift) {
    const auto counts = columnCounts(board);
    for (int i = 1; i <= kColumns; ++i) {
        if (counts[i - 1] != 0) continue;
        for (const auto& b : board) {
            if (b->getCol() >= i) continue;
            onShift(*b);
            b->setTag(b->tag() + 10);
            b->setCol(b->getCol() + 1);
        }
    }
}

// Size of the largest group found by one pass from each block: 0 for an empty
// board, 1 when no two blocks of a colour touch. Leaves the group empty.
template <class B>
int largestLocalGroup(const eng::RefList<B>& board, eng::RefList<B>& group) {
    int m = 0;
    for (const auto& b : board) {
        group.removeAll();
        group.append(b.get());
        appendSameColourNeighbours(board, group, b->tag(), b->getNum());
        m = std::max(m, static_cast<int>(group.count()));
    }
    group.removeAll();
    return m;
}

}  // namespace board
