#pragma once
// A stand-in block for the board rules: the fields of a block without a sprite.
#include <string>
#include <vector>

#include "board/cells.h"
#include "engine/ref.h"
#include "engine/ref_list.h"

struct TestBlock : eng::Ref {
    TestBlock(int tag, int colour) : tag_(tag), colour_(colour), row_(board::rowOfTag(tag)), col_(board::colOfTag(tag)) {}
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    int getNum() const { return colour_; }
    int getRow() const { return row_; }
    void setRow(int r) { row_ = r; }
    int getCol() const { return col_; }
    void setCol(int c) { col_ = c; }

    int tag_, colour_, row_, col_;
};

using TestBoard = eng::RefList<TestBlock>;

// Builds a board from ten text rows, top row (10) first, column 10 at the
// left and column 1 at the right as on screen. A digit is a colour, '.' empty.
inline void fillBoard(TestBoard& board, const std::vector<std::string>& rows) {
    // Tags in increasing order, as a dealt board lists them.
    for (int col = 1; col <= 10; ++col)
        for (int row = 1; row <= 10; ++row) {
            const char ch = rows[10 - row][10 - col];
            if (ch != '.') board.append(new TestBlock(board::tagOf(col, row), ch - '0'));
        }
}

inline std::vector<int> tagsOf(const TestBoard& list) {
    std::vector<int> tags;
    for (const auto& b : list) tags.push_back(b->tag());
    return tags;
}
