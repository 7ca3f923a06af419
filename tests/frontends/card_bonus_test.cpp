// The card bonus after a passed level, through the driver: the pick wins 1
// to 4 gold at once, the other eight cards turn over, closing starts the
// next level.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

using fixture::cellKey;
using fixture::tapCell;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;

// The card's revealed amount and coin pile, from its children.
struct Face {
    std::string amount, pile;
    bool stamp = false;
};
Face faceOf(const nlohmann::json& card) {
    Face f;
    for (const auto& c : card["children"]) {
        if (c.contains("text")) f.amount = c["text"];
        if (c.contains("frame")) {
            const std::string frame = c["frame"];
            if (frame == "UI/target_pass.png")
                f.stamp = true;
            else
                f.pile = frame;
        }
    }
    return f;
}

TEST_F(GameSession, PickingACardWinsOneToFourGoldAtOnceAndTheOthersTurnOver) {
    auto s = fixture::playedStore();
    s[cellKey(1, 1)] = 0;
    s[cellKey(1, 2)] = 0;
    writeStore(s);
    launch();
    auto d = run("press btn_goon\n"
                 + tapCell(1, 1) +
                 "wait 5\n"
                 "dump\n"
                 "press btn_card5\n"
                 "wait 0.02\n"  // the won card turns on the frame after the pick
                 "dump\n"
                 "wait 3.5\n"
                 "dump\n"
                 "press btn_exit_levelBonus\n"
                 "wait 0.5\n"
                 "dump\n");
    const auto* offered = findNode(d[0]["scene"], "levelBonusLayer");
    ASSERT_NE(offered, nullptr);
    EXPECT_NE(findNode(*offered, "item_desc"), nullptr);

    // The pick: card 5 shows the prize with the stamp; the gold is credited.
    const auto& picked = d[1];
    const auto* card5 = findTag(picked["scene"], 2005);
    ASSERT_NE(card5, nullptr);
    const Face won = faceOf(*card5);
    ASSERT_EQ(won.amount.size(), 2u) << won.amount;
    const int prize = won.amount[1] - '0';
    EXPECT_TRUE(won.amount[0] == 'X' && prize >= 1 && prize <= 4) << won.amount;
    EXPECT_EQ(won.pile, "UI/shop_gold_1.png");
    EXPECT_TRUE(won.stamp);
    EXPECT_EQ(picked["storeFlushed"]["gold_num"], 10 + prize);
    const auto* hud = findTag(picked["scene"], 201);
    EXPECT_EQ((*findNode(*hud, "num_gold"))["text"], std::to_string(10 + prize));
    for (int n = 1; n <= 9; ++n) EXPECT_EQ((*findTag(picked["scene"], 2000 + n))["touch"], false) << n;
    EXPECT_EQ(faceOf(*findTag(picked["scene"], 2001)).amount, "") << "the others wait two seconds";

    // All nine turned: each amount once, each on its pile; covers and the
    // description gone.
    const auto& turned = d[2];
    std::vector<int> amounts;
    for (int n = 1; n <= 9; ++n) {
        const Face f = faceOf(*findTag(turned["scene"], 2000 + n));
        ASSERT_FALSE(f.amount.empty()) << n;
        const int v = std::stoi(f.amount.substr(1));
        amounts.push_back(v);
        EXPECT_EQ(f.pile, v >= 80 ? "UI/shop_gold_4.png" : v >= 10 ? "UI/shop_gold_2.png" : "UI/shop_gold_1.png") << v;
        EXPECT_EQ(findTag(turned["scene"], 2300 + n), nullptr) << n;
    }
    std::sort(amounts.begin(), amounts.end());
    EXPECT_EQ(amounts, (std::vector<int>{1, 2, 3, 4, 10, 50, 80, 100, 150}));
    EXPECT_EQ(findNode(*findNode(turned["scene"], "levelBonusLayer"), "item_desc"), nullptr);
    EXPECT_EQ(turned["storeFlushed"]["gold_num"], 10 + prize) << "only the pick pays";

    const auto& next = d[3];
    EXPECT_EQ(findNode(next["scene"], "levelBonusLayer"), nullptr);
    EXPECT_EQ(next["game"]["level"], 2);
    EXPECT_EQ(next["game"]["board"].size(), 100u);
    EXPECT_EQ(next["storeFlushed"]["gold_num"], 10 + prize);
}

}  // namespace
