/*
 * Packs a cell's colour and variant into one stored integer and back: colour 3 with variant 1 is
 * 31.
 */
#include "persist/saved_cell.h"

#include "persist/stored_keys.h"

namespace saved {

int encodeCell(const std::optional<Cell>& cell) {
    return cell ? cell->colour * 10 + cell->variant : keys::kEmptyCell;
}

bool isValidCellValue(int value) {
    if (value == keys::kEmptyCell) return true;
    // The sign test is needed: -7 has quotient 0 and remainder -7, which pass the other two.
    return value >= 0 && value / 10 <= 4 && value % 10 <= 1;
}

std::optional<Cell> decodeCell(int value) {
    if (value == keys::kEmptyCell || !isValidCellValue(value)) return std::nullopt;
    return Cell{value / 10, value % 10};
}

}  // namespace saved
