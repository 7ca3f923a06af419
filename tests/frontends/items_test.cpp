// The hammer, the brush and the bomb played through the driver: arming from
// the HUD and the no-moves prompt, the effects, payment from stock or gold,
// the back button and one arming at a time. Boards come from a saved level.
#include <map>
#include <string>
#include <vector>

#include "board_groups.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::cellX;
using fixture::findNode;
using fixture::GameSession;
using fixture::tapCell;
using fixture::putBoard;

// Rows of colour 0, 1, 2 and 3 across columns 10..5, gathered at the left
// edge as a settled board is: every block has a same-coloured neighbour, so
// clearing a few leaves moves on the board.
const std::vector<std::string> kStripes = {"..........", "..........", "..........", "..........", "..........",
                                           "..........", "333333....", "222222....", "111111....", "000000...."};

// A pink pair in column 1 and ten lone blocks: after the pair no move is
// left and the ten blocks pay no bonus, so a level with an open target fails.
const std::vector<std::string> kTenLoneBlocksAndAPair = {"..........", "..........", "..........", "..........",
                                                         "..........", "..........", "..........", "..........",
                                                         "3........0", "1212121210"};

// Builds the saved game that each test here starts from. The order is fixed: storeWith() makes the
// store, a test may then override fields such as score or level, writeStore() puts it on disk,
// launch() reads it and btn_goon continues the saved level. Scripts then tap cells and press item
// buttons, and the checks read the dumps. In a row string the first character is column 10 and the
// last is column 1; the last string is row 1, the bottom. Stock is given in the order hammer,
// brush, bomb, and is zero unless a test asks for some.
nlohmann::json storeWith(const std::vector<std::string>& rows, int gold, std::array<int, 3> stock = {0, 0, 0}) {
    auto s = fixture::playedStore();
    putBoard(s, rows);
    s["gold_num"] = gold;
    for (int i = 0; i < 3; ++i) s["item" + std::to_string(i + 1) + "_num"] = stock[i];
    return s;
}

// Tag -> colour of the dumped board.
std::map<int, int> coloursOf(const nlohmann::json& game) {
    // A tag encodes the cell as 1000 + (column - 1) * 10 + row, so column 7, row 2 is 1062. Keyed
    // this way, two whole boards can be compared in one step, whatever order the dump lists the
    // blocks in.
    std::map<int, int> out;
    for (const auto& b : game["board"]) out[b["tag"]] = b["colour"];
    return out;
}

// Looks only beneath the game layer, and gives null both when that layer is missing and when it
// has no such node. Tests use the null to show that a dialog or light is gone.
const nlohmann::json* layerChild(const nlohmann::json& dump, const std::string& name) {
    const auto* layer = findNode(dump["scene"], "gamelayer");
    return layer ? findNode(*layer, name) : nullptr;
}

// Walks the whole tree, the given node included, and counts each match. findNode() hands back a
// single node, so a duplicate left behind by a second arming would only show up here.
int countNamed(const nlohmann::json& tree, const std::string& name) {
    int n = tree.value("name", "") == name ? 1 : 0;
    if (tree.contains("children"))
        for (const auto& c : tree["children"]) n += countNamed(c, name);
    return n;
}

TEST_F(GameSession, HammerUsesTheStockFirstAndTheCounterCountsStockUses) {
    writeStore(storeWith(kStripes, 3, {2, 0, 0}));
    launch();
    // Two hammer blows use up the stock of two: column 5, row 4 is the top of its column, while
    // column 6, row 3 has a block above it. The third press finds no stock, and opening the
    // settings saves the level.
    auto dumps = run("press btn_goon\n"
                     "press Panel_1/btn_item_1\n"
                     "dump\n" +
                     tapCell(5, 4) +
                     "wait 1\n"
                     "press Panel_1/btn_item_1\n" +
                     tapCell(6, 3) +
                     "wait 1\n"
                     "dump\n"
                     "press Panel_1/btn_item_1\n"
                     "dump\n"
                     "press Panel_1/btn_settings\n"
                     "dump\n");
    const auto& armed = dumps[0];
    EXPECT_EQ(armed["game"]["armed"], nlohmann::json::array({true, false, false}));
    ASSERT_NE(layerChild(armed, "useLayer"), nullptr);
    const auto* light = layerChild(armed, "light_select_item1");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ((*light)["animation"]["0"], "guangqia_dangqian");
    EXPECT_EQ((*light)["z"], 2);

    const auto& used = dumps[1];
    EXPECT_EQ(used["game"]["itemUses"][0], 2);
    EXPECT_EQ(used["game"]["score"], 10) << "five points a block";
    // The stripes hold 24 blocks. Each blow takes exactly one, although both targets had
    // neighbours of their own colour.
    EXPECT_EQ(used["game"]["board"].size(), 22u);
    EXPECT_EQ(used["storeFlushed"]["item1_num"], 0);
    EXPECT_EQ(used["storeFlushed"]["gold_num"], 3) << "stock uses cost no gold";
    EXPECT_EQ((*layerChild(used, "item1Num"))["text"], "0");
    EXPECT_EQ(layerChild(used, "useLayer"), nullptr);
    EXPECT_EQ(layerChild(used, "light_select_item1"), nullptr);
    EXPECT_TRUE(callsNamed(used["analytics"], "purchase").empty());
    auto uses = callsNamed(used["analytics"], "use");
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0]["item"], "item1");
    EXPECT_EQ(uses[0]["amount"], 1);
    EXPECT_EQ(uses[0]["price"], 0);

    // With no stock left, the hammer would have to be bought. The 3 gold are below even its first
    // price of 5, so nothing is armed and no dialog opens.
    const auto& refused = dumps[2];
    EXPECT_EQ(refused["game"]["armed"], nlohmann::json::array({false, false, false}));
    EXPECT_EQ(layerChild(refused, "useLayer"), nullptr);
    EXPECT_EQ(dumps[3]["storeFlushed"]["shop_item1_item"], 2) << "the counter is saved with the level";

    // Continued with the counter at 2 the hammer costs 10: 9 gold is not
    // enough, although the first price (5) would be.
    for (int gold : {9, 10}) {
        quit();
        // The file is edited only after quit(), because the exit writes the store and would
        // replace a change made earlier.
        auto s = readStoreFile();
        s["gold_num"] = gold;
        s["issave"] = true;  // continued once already; the saved level is still there
        writeStore(s);
        launch();
        auto d = run("press btn_goon\npress Panel_1/btn_item_1\n" + tapCell(7, 4) + "dump\n").back();
        if (gold == 9) {
            EXPECT_EQ(d["game"]["itemUses"][0], 2);
            EXPECT_EQ(d["storeFlushed"]["gold_num"], 9);
            EXPECT_EQ(layerChild(d, "useLayer"), nullptr);
        } else {
            EXPECT_EQ(d["game"]["itemUses"][0], 3);
            EXPECT_EQ(d["storeFlushed"]["gold_num"], 0);
            EXPECT_EQ((*layerChild(d, "num_gold"))["text"], "0");
            auto bought = callsNamed(d["analytics"], "purchase");
            ASSERT_EQ(bought.size(), 1u);
            EXPECT_EQ(bought[0]["item"], "item1");
            EXPECT_EQ(bought[0]["price"], 10);
        }
    }
}

// The hammer empties column 9 between two standing columns, so column 8 has to slide right to
// close the gap.
TEST_F(GameSession, HammerOnTheLastBlockOfAColumnClosesIt) {
    // Column 9 holds one block; columns 10 and 8 hold pairs.
    writeStore(storeWith({"..........", "..........", "..........", "..........", "..........", "..........",
                          "..........", "..........", "1.1.......", "020......."},
                         0, {1, 0, 0}));
    launch();
    auto d = run("press btn_goon\npress Panel_1/btn_item_1\n" + tapCell(9, 1) + "dump\nwait 1\ndump\n");
    const auto& g = d[1]["game"];
    // Column 8 has moved into column 9.
    EXPECT_EQ(coloursOf(g), (std::map<int, int>{{1081, 0}, {1082, 1}, {1091, 0}, {1092, 1}}));
    for (const auto& b : g["board"]) {
        // Column, row and tag are kept separately in the dump, so a block that slid without
        // getting its new tag is caught here. The x check below does the same for the place where
        // it is drawn.
        EXPECT_EQ(b["tag"], 1000 + (b["col"].get<int>() - 1) * 10 + b["row"].get<int>()) << b;
        EXPECT_NEAR(b["x"].get<double>(), cellX(b["col"]), 1.0) << "slid into its new column: " << b;
    }
    // Read from the dump made straight after the tap: the points are paid at once and do not wait
    // for the slide.
    EXPECT_EQ(d[0]["game"]["score"], 5);
    EXPECT_EQ(d[1]["storeFlushed"]["item1_num"], 0);
}

TEST_F(GameSession, BrushOffersTheFourOtherColoursAndRecolours) {
    writeStore(storeWith(kStripes, 0, {0, 1, 0}));
    launch();
    auto d = run("press btn_goon\npress Panel_1/btn_item_2\n" + tapCell(7, 2) +
                 "dump\n"
                 "press cube2\n"
                 "dump\n"
                 "wait 0.5\n"
                 "dump\n");
    const auto& picked = d[0];
    const auto* dialog = layerChild(picked, "useLayer");
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> offered;
    // The offers are the five colours in order, pink 0, blue 1, orange 2, green 3 and white 4,
    // without the block's own. For this blue block they are 0, 2, 3, 4, so cube2 means orange; for
    // a pink block cube1 would mean blue.
    for (int i = 1; i <= 4; ++i) offered.push_back((*findNode(*dialog, "cube" + std::to_string(i)))["file"]);
    EXPECT_EQ(offered, (std::vector<std::string>{"cube/cube_pink_1.png", "cube/cube_orange_1.png",
                                                 "cube/cube_green_1.png", "cube/cube_white_1.png"}));
    const auto* copy = layerChild(picked, "addCube");
    ASSERT_NE(copy, nullptr);
    // The enlarged copy carries its block's tag plus 100, here 1162. The highest board tag is
    // 1100, for column 10, row 10, so a copy can never be taken for a block.
    EXPECT_EQ((*copy)["tag"], 1062 + 100);
    EXPECT_EQ((*copy)["z"], 3);
    EXPECT_NE(layerChild(picked, "change_cube_light"), nullptr);
    // While the brush is armed, a tap picks one block and must not select its colour group as
    // well.
    EXPECT_TRUE(picked["game"]["group"].empty());

    const auto& recoloured = d[1];
    EXPECT_EQ(coloursOf(recoloured["game"])[1062], 2) << "the second offer of a blue block is orange";
    EXPECT_EQ(recoloured["game"]["armed"], nlohmann::json::array({false, false, false}));
    EXPECT_EQ(recoloured["game"]["score"], 0) << "the brush scores nothing";
    EXPECT_EQ(recoloured["storeFlushed"]["item2_num"], 0);
    EXPECT_EQ(layerChild(recoloured, "useLayer"), nullptr);
    EXPECT_EQ(layerChild(recoloured, "change_cube_light"), nullptr);
    EXPECT_EQ(layerChild(recoloured, "light_select_item2"), nullptr);
    EXPECT_EQ(layerChild(d[2], "addCube"), nullptr) << "the copy shrinks back and goes";
    EXPECT_EQ(recoloured["game"]["board"].size(), 24u);
}

TEST_F(GameSession, BrushRepicksKeepOnlyTheLastCopyAndLight) {
    writeStore(storeWith(kStripes, 0, {0, 1, 0}));
    launch();
    // Column 8, row 4 is a green block with tag 1074. Picking it must take the copy and the light
    // away from the first block, and only this one may be painted by the colour chosen afterwards.
    auto d = run("press btn_goon\npress Panel_1/btn_item_2\n" + tapCell(7, 2) + tapCell(8, 4) +
                 "dump\n"
                 "press cube1\n"
                 "wait 0.5\n"
                 "dump\n");
    EXPECT_EQ(countNamed(d[0]["scene"], "addCube"), 1);
    EXPECT_EQ(countNamed(d[0]["scene"], "change_cube_light"), 1);
    EXPECT_EQ((*layerChild(d[0], "addCube"))["tag"], 1074 + 100);
    // The green block's first offer is pink; the blue one stays blue.
    EXPECT_EQ(coloursOf(d[1]["game"])[1074], 0);
    EXPECT_EQ(coloursOf(d[1]["game"])[1062], 1);
    int copies = 0;
    // Searches by tag instead of by name: tags above 1100 belong to copies, so one that had lost
    // its name would still be found.
    for (const auto& c : findNode(d[1]["scene"], "gamelayer")->at("children"))
        if (c["tag"].is_number() && c["tag"].get<int>() > 1100) ++copies;
    EXPECT_EQ(copies, 0) << "no copy is left behind";
}

TEST_F(GameSession, BombClearsAColourAndIsPaidByItsPrice) {
    // Twenty blue blocks (colour 1) among pink ones.
    const std::vector<std::string> rows = {"..........", "..........", "..........", "..........", "..........",
                                           "..........", "0000111110", "0111110000", "0000111110", "0111110000"};
    // The bomb's first price is 10. With 12 gold it can be bought and leaves 2; with 9 it is one
    // short, so nothing is armed and the same tap counts as ordinary play.
    for (int gold : {12, 9}) {
        writeStore(storeWith(rows, gold));
        launch();
        auto dumps = run("press btn_goon\npress Panel_1/btn_item_3\ndump\n" + tapCell(5, 1) + "dump\n");
        if (gold == 9) {
            EXPECT_EQ(dumps[0]["game"]["armed"], nlohmann::json::array({false, false, false}));
            EXPECT_EQ(layerChild(dumps[0], "useLayer"), nullptr);
            EXPECT_EQ(dumps[1]["storeFlushed"]["gold_num"], 9);
            EXPECT_TRUE(callsNamed(dumps[1]["analytics"], "purchase").empty());
            continue;
        }
        const auto& d = dumps[1];
        const auto& g = d["game"];
        // A clear pays 5 * n * n points, which for twenty blocks is 5 * 20 * 20 = 2000.
        EXPECT_EQ(g["score"], 2000);
        EXPECT_EQ(g["board"].size(), 20u);
        for (const auto& b : g["board"]) EXPECT_EQ(b["colour"], 0) << b;
        EXPECT_EQ(d["storeFlushed"]["gold_num"], 2);
        EXPECT_EQ(g["itemUses"][2], 1);
        auto bought = callsNamed(d["analytics"], "purchase");
        ASSERT_EQ(bought.size(), 1u);
        EXPECT_EQ(bought[0]["item"], "item3");
        EXPECT_EQ(bought[0]["price"], 10);
        EXPECT_EQ(g["patterns"][1], 1) << "twenty of a colour light its pattern";
        quit();
    }
}

TEST_F(GameSession, BackButtonDisarmsWithoutCost) {
    writeStore(storeWith(kStripes, 10, {0, 1, 0}));
    launch();
    // The hammer has no stock and is armed against the 10 gold, while the brush is armed from
    // stock, so both ways of paying are cancelled. The brush is cancelled late, after a block was
    // picked. Neither may cost anything, since payment comes with the use and not with the arming.
    auto d = run("press btn_goon\n"
                 "press Panel_1/btn_item_1\n"
                 "press btn_back\n"
                 "dump\n"
                 "press Panel_1/btn_item_2\n" +
                 tapCell(7, 2) +
                 "press btn_back\n"
                 "wait 0.5\n"
                 "dump\n" +
                 tapCell(7, 2) + "wait 1\ndump\n");
    for (const auto& x : {d[0], d[1]}) {
        EXPECT_EQ(x["game"]["armed"], nlohmann::json::array({false, false, false}));
        EXPECT_EQ(x["game"]["itemUses"], nlohmann::json::array({0, 0, 0}));
        EXPECT_EQ(x["store"]["gold_num"], 10);
        EXPECT_EQ(x["store"]["item2_num"], 1);
        EXPECT_EQ(layerChild(x, "useLayer"), nullptr);
        EXPECT_EQ(countNamed(x["scene"], "light_select_item1") + countNamed(x["scene"], "light_select_item2"), 0);
        EXPECT_TRUE(callsNamed(x["analytics"], "use").empty());
        EXPECT_TRUE(callsNamed(x["analytics"], "purchase").empty());
    }
    EXPECT_EQ(layerChild(d[1], "change_cube_light"), nullptr);
    EXPECT_EQ(layerChild(d[1], "addCube"), nullptr);
    EXPECT_EQ(coloursOf(d[1]["game"])[1062], 1);
    // The board plays on as usual: the tap clears the blue row.
    EXPECT_EQ(d[2]["game"]["score"], 5 * 6 * 6);
}

TEST_F(GameSession, ArmingFromTheNoMovesPromptRemovesItAndTheTestRunsAgain) {
    writeStore(storeWith(kTenLoneBlocksAndAPair, 0, {2, 0, 0}));
    launch();
    // The tap removes the pink pair in column 1 and leaves ten lone blocks, which brings up the
    // prompt once the clear has settled. The hammer then takes column 2, row 1. That is the
    // left-most column left, so nothing slides and no new pair can form among the nine that
    // remain.
    auto d = run("press btn_goon\n" + tapCell(1, 1) +
                 "wait 2\n"
                 "dump\n"
                 "press Panel_1/btn_item_1\n"
                 "dump\n" +
                 tapCell(2, 1) + "wait 1\ndump\n");
    const auto* prompt = fixture::findTag(d[0]["scene"], 202);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ((*findNode(*prompt, "num_item_1"))["text"], "2");

    EXPECT_EQ(fixture::findTag(d[1]["scene"], 202), nullptr);
    // The prompt had shut off input. Arming an item has to open it again, or the tap that uses the
    // item would be ignored.
    EXPECT_EQ(d[1]["game"]["inputAllowed"], true);
    EXPECT_EQ(d[1]["game"]["armed"][0], true);

    // Still no move after the hammer: the prompt is back.
    EXPECT_NE(fixture::findTag(d[2]["scene"], 202), nullptr);
    EXPECT_EQ(d[2]["game"]["inputAllowed"], false);
    EXPECT_EQ(d[2]["game"]["board"].size(), 9u);
}

TEST_F(GameSession, ASecondArmingReplacesTheFirst) {
    writeStore(storeWith(kStripes, 0, {1, 1, 1}));
    launch();
    // Each item has one in stock, so all three can be armed without gold. The bomb is pressed
    // twice to show that arming it again neither adds a second dialog or light nor spends another
    // bomb.
    auto d = run("press btn_goon\n"
                 "press Panel_1/btn_item_1\n"
                 "press Panel_1/btn_item_2\n"
                 "dump\n"
                 "press Panel_1/btn_item_3\n"
                 "press Panel_1/btn_item_3\n"
                 "dump\n" +
                 tapCell(7, 2) + "dump\n");
    const auto& brush = d[0];
    EXPECT_EQ(brush["game"]["armed"], nlohmann::json::array({false, true, false}));
    EXPECT_EQ(countNamed(brush["scene"], "useLayer"), 1);
    EXPECT_EQ(countNamed(brush["scene"], "light_select_item1"), 0);
    EXPECT_EQ(countNamed(brush["scene"], "light_select_item2"), 1);

    const auto& bomb = d[1];
    EXPECT_EQ(bomb["game"]["armed"], nlohmann::json::array({false, false, true}));
    EXPECT_EQ(countNamed(bomb["scene"], "useLayer"), 1);
    EXPECT_EQ(countNamed(bomb["scene"], "light_select_item2") + countNamed(bomb["scene"], "light_select_item3"), 1);

    // The tap goes to the bomb alone: the blue row goes, one bomb is spent.
    const auto& g = d[2]["game"];
    EXPECT_EQ(g["score"], 5 * 6 * 6);
    EXPECT_EQ(g["itemUses"], nlohmann::json::array({0, 0, 1}));
    // Hammer and brush were armed and then replaced. Their stock is untouched, and only the bomb
    // that took the tap is spent.
    EXPECT_EQ(d[2]["storeFlushed"]["item1_num"], 1);
    EXPECT_EQ(d[2]["storeFlushed"]["item2_num"], 1);
    EXPECT_EQ(d[2]["storeFlushed"]["item3_num"], 0);
}

TEST_F(GameSession, ReviveStartsTheLevelAgainOnANewBoardForGold) {
    auto s = storeWith(kTenLoneBlocksAndAPair,
                       6);
    s["score"] = 100;
    writeStore(s);
    launch();
    auto d = run("press btn_goon\n" + tapCell(1, 1) +
                 "wait 2\n"
                 "press btn_exitlevel\n"
                 "wait 4\n"
                 "dump\n"
                 "press btn_revive\n"
                 "wait 1\n"
                 "dump\n");
    const auto* screen = fixture::findTag(d[0]["scene"], 203);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ((*findNode(*screen, "num_cost_gold"))["text"], "X5");
    // The bonus on offer is three tenths of the 900 points of the target, 270. The label promises
    // it only as a chance, which is why the score check further down accepts the old score with or
    // without it.
    EXPECT_EQ((*findNode(*screen, "text_revive_bonus"))["text"], "继续游戏概率获得270分奖励");
    const int lost = d[0]["game"]["score"];

    const auto& g = d[1]["game"];
    EXPECT_EQ(fixture::findTag(d[1]["scene"], 203), nullptr);
    EXPECT_EQ(layerChild(d[1], "lose_light"), nullptr);
    EXPECT_EQ(g["level"], 1);
    EXPECT_EQ(g["target"], 900);
    // The revive raises the previous target to the level's own. The bonus is taken from the
    // difference of the two, so a later revive of this level offers 0.
    EXPECT_EQ(g["previousTarget"], 900);
    EXPECT_EQ(g["revivesUsed"], 1);
    EXPECT_EQ(g["inputAllowed"], true);
    // The lost board is not restored: a full 10 by 10 board is dealt, while the score carries
    // over.
    EXPECT_EQ(g["board"].size(), 100u);
    EXPECT_TRUE(g["score"] == lost || g["score"] == lost + 270) << g["score"];
    EXPECT_EQ(d[1]["storeFlushed"]["gold_num"], 1);
    auto bought = callsNamed(d[1]["analytics"], "purchase");
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0]["item"], "revive");
    EXPECT_EQ(bought[0]["price"], 5);
}

// Six losses in one run, each revived: the price climbs by revives used,
// and each time the same level starts again on a new board with the score
// kept. The level's target is out of reach, so every dealt board is played
// down to its dead end and lost.
TEST_F(GameSession, SixRevivesInARunCostTheirLadderAndRestartTheLevel) {
    constexpr int kCosts[] = {5, 8, 10, 15, 20, 20};
    constexpr int kTarget = 293560, kPreviousTarget = 289620;  // levels 100 and 99
    // The gold is exactly the sum of the six prices, 78. One price too high would leave a revive
    // unpaid, and one too low would leave gold over at the end.
    auto s = storeWith(kTenLoneBlocksAndAPair, 5 + 8 + 10 + 15 + 20 + 20);
    s["score"] = 100;
    // Level and both targets are set together, because the bonus is worked out from the two
    // targets and must fit the level the store claims to be on.
    s["level"] = 100;
    s["target"] = kTarget;
    s["last_target"] = kPreviousTarget;
    writeStore(s);
    launch();
    nlohmann::json d = run("press btn_goon\n" + tapCell(1, 1) + "wait 2\ndump\n").back();
    std::map<int, int> lastDeal;
    for (int i = 0; i < 6; ++i) {
        // Down to the dead end of this board.
        for (int taps = 0; taps < 200 && !fixture::findTag(d["scene"], 202); ++taps) {
            // The front group stands for the best move on the board. If even that is a single
            // block, no move is left and the prompt should already be up. A clear takes at least
            // two of the 100 blocks, so 50 taps are enough for any deal, and the cap of 200 only
            // keeps a stuck game from looping for ever.
            const auto groups = fixture::groupsOf(d["game"]);
            ASSERT_FALSE(groups.empty() || groups.front().size < 2) << "dead board without the prompt";
            // The wait lets blocks fall and columns close before the dump, since the next tap is
            // chosen from the positions it shows.
            d = run(fixture::tapOn(groups.front()) + "wait 1.2\ndump\n").back();
        }
        ASSERT_NE(fixture::findTag(d["scene"], 202), nullptr) << "revive " << i;
        d = run("press btn_exitlevel\nwait 4\ndump\n").back();
        const auto* screen = fixture::findTag(d["scene"], 203);
        ASSERT_NE(screen, nullptr) << "revive " << i;
        EXPECT_EQ((*findNode(*screen, "num_cost_gold"))["text"], "X" + std::to_string(kCosts[i]));
        // The first gift is (293560 - 289620) * 3 / 10 = 1182. After that the previous target
        // equals the target, and the difference is 0.
        const int gift = i == 0 ? (kTarget - kPreviousTarget) * 3 / 10 : 0;
        EXPECT_EQ((*findNode(*screen, "text_revive_bonus"))["text"],
                  "继续游戏概率获得" + std::to_string(gift) + "分奖励");
        // Both values are taken before the revive is pressed, so the checks below measure this one
        // revive and not the whole run.
        const int lostScore = d["game"]["score"], gold = d["storeFlushed"]["gold_num"];

        d = run("press btn_revive\nwait 1\ndump\n").back();
        const auto& g = d["game"];
        EXPECT_EQ(fixture::findTag(d["scene"], 203), nullptr);
        EXPECT_EQ(d["storeFlushed"]["gold_num"], gold - kCosts[i]) << "revive " << i;
        EXPECT_EQ(callsNamed(d["analytics"], "purchase").back()["price"], kCosts[i]);
        EXPECT_EQ(g["revivesUsed"], i + 1);
        EXPECT_EQ(g["level"], 100);
        EXPECT_EQ(g["target"], kTarget);
        EXPECT_EQ(g["previousTarget"], kTarget);
        // From the second revive on the gift is 0, so both sides are the same and the score must
        // be kept exactly.
        EXPECT_TRUE(g["score"] == lostScore || g["score"] == lostScore + gift) << g["score"] << " after " << lostScore;
        ASSERT_EQ(g["board"].size(), 100u) << "revive " << i;
        const auto deal = coloursOf(g);
        // Compares with the deal of the revive before. On the first pass that map is still empty
        // and the check passes by itself; it begins to count with the second.
        EXPECT_NE(deal, lastDeal) << "revive " << i << " deals a new board";
        lastDeal = deal;
    }
    EXPECT_EQ(d["storeFlushed"]["gold_num"], 0);
    EXPECT_EQ(callsNamed(d["analytics"], "purchase").size(), 6u);
    // A revived level was lost, not passed.
    EXPECT_TRUE(callsNamed(d["analytics"], "finishLevel").empty());
}

TEST_F(GameSession, ReviveWithTooLittleGoldKeepsTheFailureScreen) {
    auto s = storeWith(kTenLoneBlocksAndAPair,
                       4);
    writeStore(s);
    launch();
    // The first revive costs 5, one more than the store holds. The press must leave the failure
    // screen up and change neither the gold nor the revive count.
    auto d = run("press btn_goon\n" + tapCell(1, 1) + "wait 2\npress btn_exitlevel\nwait 4\npress btn_revive\ndump\n")
                 .back();
    EXPECT_NE(fixture::findTag(d["scene"], 203), nullptr);
    EXPECT_EQ(d["game"]["revivesUsed"], 0);
    EXPECT_EQ(d["store"]["gold_num"], 4);
    EXPECT_TRUE(callsNamed(d["analytics"], "purchase").empty());
}

TEST_F(GameSession, ABrushRepickRightBeforeTheLastColourKeepsTheNoMovesPrompt) {
    // A pink pair: painting one of them blue leaves no move. The re-pick's
    // earlier copy is still shrinking when the colour is chosen.
    writeStore(storeWith({"..........", "..........", "..........", "..........", "..........", "..........",
                          "..........", "..........", "..........", "00........"},
                         0, {0, 1, 0}));
    launch();
    // Column 10 is picked first and column 9 second, so the first copy is still shrinking when
    // cube1 paints the second block blue. Blue beside pink leaves no move, and the prompt has to
    // come up at once.
    auto d = run("press btn_goon\npress Panel_1/btn_item_2\n" + tapCell(10, 1) + tapCell(9, 1) +
                 "press cube1\n"
                 "dump\n"
                 "wait 0.5\n"
                 "dump\n");
    // The second dump is taken after the shrinking copy has finished. Its end must not open input
    // again while the prompt is up.
    for (const auto& x : d) {
        EXPECT_NE(fixture::findTag(x["scene"], 202), nullptr);
        EXPECT_EQ(x["game"]["inputAllowed"], false) << "the dead-board latch holds";
    }
    EXPECT_EQ(d[1]["game"]["boardIdle"], true);
}

TEST_F(GameSession, AnArmedItemReleasesAHighlightedGroup) {
    auto s = storeWith(kStripes, 0, {2, 0, 0});
    s["double_on"] = true;
    writeStore(s);
    launch();
    // With double_on set, a first tap only highlights a group and a second one clears it. The
    // script highlights the blue row, arms the hammer and cancels, then highlights the row again,
    // arms again and strikes column 8, a block of that same row.
    auto d = run("press btn_goon\n" + tapCell(7, 2) +
                 "dump\n"
                 "press Panel_1/btn_item_1\n"
                 "press btn_back\n"
                 "dump\n" +
                 tapCell(7, 2) + "press Panel_1/btn_item_1\n" + tapCell(8, 2) + "wait 1\ndump\n");
    auto opacities = [](const nlohmann::json& g) {
        std::map<int, int> out;
        for (const auto& b : g["board"]) out[b["tag"]] = b["opacity"];
        return out;
    };
    EXPECT_EQ(opacities(d[0]["game"])[1062], 100) << "the blue row waits for its confirming tap";
    // Cancelling the item does not leave the row dimmed.
    EXPECT_TRUE(d[1]["game"]["group"].empty());
    for (const auto& [tag, o] : opacities(d[1]["game"])) EXPECT_EQ(o, 255) << tag;
    // A tap inside a highlighted group gives the hammer that block alone.
    const auto& g = d[2]["game"];
    // Had the strike counted as the confirming tap, all six blue blocks would have gone for 180
    // points. It is a hammer blow, so one block goes for 5.
    EXPECT_EQ(g["score"], 5);
    EXPECT_EQ(g["board"].size(), 23u);
    for (const auto& [tag, o] : opacities(g)) EXPECT_EQ(o, 255) << tag;
}

TEST_F(GameSession, AnItemArmedDuringTheLastClearIsCancelledByTheLevelEnd) {
    auto s = storeWith({"..........", "..........", "..........", "..........", "..........", "..........",
                        "..........", "..........", "..........", "00........"},
                       10, {1, 0, 0});
    writeStore(s);
    launch();
    // There is no wait between the tap and the button, so the hammer is armed while the last pair
    // is still being cleared. The empty board then ends the level, with no block left to strike.
    auto d = run("press btn_goon\n" + tapCell(10, 1) + "press Panel_1/btn_item_1\ndump\nwait 1\ndump\n");
    EXPECT_EQ(d[0]["game"]["armed"][0], true) << "armed while the pair was still going";
    const auto& ended = d[1];
    ASSERT_NE(fixture::findTag(ended["scene"], 204), nullptr) << "the level end runs";
    EXPECT_EQ(ended["game"]["armed"], nlohmann::json::array({false, false, false}));
    EXPECT_EQ(layerChild(ended, "useLayer"), nullptr);
    EXPECT_EQ(layerChild(ended, "light_select_item1"), nullptr);
    // The hammer was never used, so the level end must return to the unarmed state without taking
    // it from stock or counting a use.
    EXPECT_EQ(ended["store"]["item1_num"], 1);
    EXPECT_EQ(ended["game"]["itemUses"][0], 0);
}

}  // namespace
