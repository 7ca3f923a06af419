#pragma once
// One block of the board: a sprite in one of five colours and two looks that
// knows its cell. The node tag is the cell address the board code looks
// blocks up by; row and column fields may run ahead of it while the board
// collapses.
#include <string>

#include "engine/ref.h"
#include "engine/sprite.h"

class cube : public eng::Sprite {
public:
    static constexpr int kColours = 5;  // 0 pink, 1 blue, 2 orange, 3 green, 4 white

    // A block at (x, y + a random 0..15) with a random colour and look; not
    // yet added to any parent or list. Colour level 1 leaves out white.
    static eng::RefPtr<cube> create(int x, int y, int tag, int colourLevel);
    ~cube() override;

    void cubeInit(int x, int y, int tag, int colourLevel);
    // Sets colour and look and switches the image; nothing else changes.
    void changeColor(int colourNumber, int artVariant);

    bool getAutoAdd() const { return autoAdd_; }
    void setAutoAdd(bool on) { autoAdd_ = on; }
    int getNum() const { return num_; }
    int getRow() const { return row_; }
    void setRow(int r) { row_ = r; }
    int getCol() const { return col_; }
    void setCol(int c) { col_ = c; }
    int getRd() const { return rd_; }

    // The atlas frame of a colour and look.
    static std::string frameFor(int colourNumber, int artVariant);

protected:
    cube() = default;

private:
    bool autoAdd_ = false;
    int num_ = 0;
    int row_ = 0;
    int col_ = 0;
    int rd_ = 0;
};
