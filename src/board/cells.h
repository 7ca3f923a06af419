#pragma once
// Board geometry: cells, tags and resting positions. Columns count 1..10 from
// the right edge, rows 1..10 from the bottom; a cell's tag is
// 1000 + (column - 1) * 10 + row.

namespace board {

inline constexpr int kColumns = 10;
inline constexpr int kRows = 10;
inline constexpr int kFirstTag = 1001;
inline constexpr int kLastTag = 1100;
inline constexpr double kCellWidth = 153.6;
inline constexpr double kCellHeight = 135.0;
inline constexpr float kBlockScale = 2.0f;

constexpr int tagOf(int col, int row) { return 1000 + (col - 1) * 10 + row; }
constexpr int rowOfTag(int tag) { return tag % 10 == 0 ? 10 : tag % 10; }
constexpr int colOfTag(int tag) { return (tag - rowOfTag(tag) - 1000) / 10 + 1; }

// Resting point of a cell, in the game layer's coordinates.
constexpr double cellX(int col) { return 1536 - kCellWidth * col + 76.8; }
constexpr double cellY(int row) { return kCellHeight * row - 67.5; }

}  // namespace board
