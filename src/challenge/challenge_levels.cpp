/*
 * Keeps the sixteen challenge goals in one constant table, ordered by level number. A row gives
 * the kind of goal, its target, the time in seconds and two texts; colour goals add a colour index
 * and a block picture, where the others hold -1 and a null pointer.
 */
#include "challenge/challenge_levels.h"

namespace challenge_levels {
namespace {

// Level 10's banner lacks the "s" its window has, and level 16 names purple
// for the block art called white: both are the game's own texts.
constexpr Level kLevels[kLast] = {
    {Goal::Score, 3000, 60, "1分钟达到3000分", "1分钟达到3000分", -1, nullptr},
    {Goal::Score, 7000, 60, "1分钟达到7000分", "1分钟达到7000分", -1, nullptr},
    {Goal::Score, 10000, 60, "1分钟达到10000分", "1分钟达到10000分", -1, nullptr},
    {Goal::Patterns, 5, 120, "2分钟集齐5种图案", "2分钟集齐5种图案", -1, nullptr},
    {Goal::Patterns, 5, 60, "1分钟集齐5种图案", "1分钟集齐5种图案", -1, nullptr},
    {Goal::Score, 20000, 180, "3分钟达到20000分", "3分钟达到20000分", -1, nullptr},
    {Goal::Score, 25000, 180, "3分钟达到25000分", "3分钟达到25000分", -1, nullptr},
    {Goal::Score, 33000, 180, "3分钟达到33000分", "3分钟达到33000分", -1, nullptr},
    {Goal::Score, 2000, 40, "40s达到2000分", "40s达到2000分", -1, nullptr},
    {Goal::Score, 5000, 40, "40s达到5000分", "40达到5000分", -1, nullptr},
    {Goal::Score, 10000, 40, "40s达到10000分", "40s达到10000分", -1, nullptr},
    {Goal::Colour, 80, 90, "90s搜集80个粉色方块", "90s搜集80个粉色方块", 0, "cube/cube_pink_1.png"},
    {Goal::Colour, 80, 90, "90s搜集80个蓝色方块", "90s搜集80个蓝色方块", 1, "cube/cube_blue_1.png"},
    {Goal::Colour, 80, 90, "90s搜集80个橙色方块", "90s搜集80个橙色方块", 2, "cube/cube_orange_1.png"},
    {Goal::Colour, 80, 90, "90s搜集80个绿色方块", "90s搜集80个绿色方块", 3, "cube/cube_green_1.png"},
    {Goal::Colour, 80, 90, "90s搜集80个紫色方块", "90s搜集80个紫色方块", 4, "cube/cube_white_1.png"},
};

}  // namespace

// A number outside the range falls back to the first level, so the index stays within the table:
// 12 reads row 11, 0 and 17 read row 0.
const Level& level(int n) { return kLevels[(n >= kFirst && n <= kLast ? n : kFirst) - 1]; }

}  // namespace challenge_levels
