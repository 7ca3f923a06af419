#pragma once
// How one board cell is kept in the store: 1000 for an empty cell, else
// colour number * 10 + art variant.
#include <optional>

namespace saved {

struct Cell {
    int colour = 0;   // 0..4
    int variant = 0;  // 0 or 1
};

int encodeCell(const std::optional<Cell>& cell);
// Empty (nullopt) for 1000. A value that is no block's encoding (a negative
// number, a colour above 4, a variant above 1) also gives an empty cell, so a
// damaged store never invents a block the board cannot show.
std::optional<Cell> decodeCell(int value);
bool isValidCellValue(int value);

}  // namespace saved
