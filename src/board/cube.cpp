/*
 * Makes blocks from the game's random stream and keeps colour number, look and picture in step.
 * Creation and later recolouring both go through changeColor, which clamps its input before
 * choosing the frame.
 */
#include "board/cube.h"

#include <algorithm>

#include "board/cells.h"
#include "engine/director.h"
#include "engine/random.h"

namespace {
constexpr const char* kColourNames[cube::kColours] = {"pink", "blue", "orange", "green", "white"};
}

eng::RefPtr<cube> cube::create(int x, int y, int tag, int colourLevel) {
    eng::RefPtr<cube> c(new cube());
    c->cubeInit(x, y, tag, colourLevel);
    return c;
}

cube::~cube() = default;

std::string cube::frameFor(int colourNumber, int artVariant) {
    const int colour = std::clamp(colourNumber, 0, kColours - 1);
    return std::string("cube/cube_") + kColourNames[colour] + (artVariant == 1 ? "_2.png" : "_1.png");
}

// Draws colour, look and height offset in that order from the stream that decides boards; an added
// or reordered draw changes every later block.
void cube::cubeInit(int x, int y, int tag, int colourLevel) {
    auto& rnd = eng::Director::get().gameRandom();
    const int colours = colourLevel == 1 ? 4 : 5;
    const int colour = rnd.intInRange(0, colours - 1);
    const int variant = rnd.intInRange(0, 1);
    changeColor(colour, variant);
    setScale(board::kBlockScale);
    const int offset = rnd.intInRange(0, 15);
    setPosition(static_cast<float>(x), static_cast<float>(y + offset));
    setTag(tag);
    // Tag 1025 gives row 5, column 3; tag 1030 gives row 10, still column 3.
    row_ = board::rowOfTag(tag);
    col_ = board::colOfTag(tag);
    autoAdd_ = false;
}

void cube::changeColor(int colourNumber, int artVariant) {
    // A stored cell can hold any number; keep the block a real colour and look.
    num_ = std::clamp(colourNumber, 0, kColours - 1);
    rd_ = artVariant == 1 ? 1 : 0;
    setFrame(frameFor(num_, rd_));
}
