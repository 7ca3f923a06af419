// The challenge select on a controlled wall clock: lives that come back
// every thirty minutes, what starting a level costs, the life purchase, the
// level window and the ways between the select and the menu.
#include "driver/node_path.h"
#include "engine/node.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;
using fixture::kClockMs;
using nlohmann::json;

// Plays the challenge select through a full game session: a test writes a store, launches, runs a
// script of presses and waits, and then reads JSON dumps of the scene, the store and the recorded
// analytics and audio calls. The store has to be written before the launch. Script time also moves
// the wall clock, so life periods are stored relative to kClockMs and chosen to leave room for the
// seconds a script spends. The helpers at the top build stores and script pieces and read the head
// bar out of a dump.
constexpr int64_t kMin = 60'000;
constexpr int64_t kPeriod = 30 * kMin;
// Time_last for a period that began `ago` before the select is built: the
// press that opens it runs a frame of wall clock first, so the period is set
// a second later and the timer still shows the whole second.
double periodStarted(int64_t ago) { return static_cast<double>(kClockMs - ago + 1000); }
// A played store with these lives and this start of the lives period.
json livesStore(int lives, double timeLast) {
    // Starts from the played store and replaces just these two keys, so gold and unlocked levels
    // keep that store's values unless a test sets them afterwards.
    auto s = fixture::playedStore();
    s["life_now"] = lives;
    s["time_last"] = timeLast;
    return s;
}

// Null when the select is not on the scene, which the tests also use as proof that it has gone.
// The pointer is for use while the dump d is alive.
const json* headBar(const json& d) { return findNode(d["scene"], "headLayer"); }
std::string livesShown(const json& d) {
    // A missing head bar yields a text no life count can equal, so the comparison fails with a
    // readable message instead of following a null pointer.
    const json* head = headBar(d);
    return head ? (*findNode(*head, "text_life_now"))["text"].get<std::string>() : "no head bar";
}
// "mm:ss" of a countdown node, "" without one.
std::string timeShown(const json* timer) {
    // The empty string matches the "" that the tests expect when no countdown runs, so a missing
    // timer needs no separate check.
    if (!timer) return "";
    return (*findNode(*timer, "min"))["text"].get<std::string>() + ":" + (*findNode(*timer, "sec"))["text"].get<std::string>();
}
// Gives "" both for a missing head bar and for a head bar without a countdown. Check livesShown as
// well where the two must be told apart.
std::string livesTimer(const json& d) {
    const json* head = headBar(d);
    return head ? timeShown(findNode(*head, "timeLayer")) : "";
}

// From the menu into the select, then level n's window, then its start.
const char* kOpenSelect = "press btn_challenge\nwait 1.5\n";
// Level numbers start at 1. The piece works only after kOpenSelect, and kStart only after this
// one, since each presses a button that the step before brought up.
std::string openLevel(int n) { return "press btn_level" + std::to_string(n) + "\nwait 0.6\n"; }
const char* kStart = "press btn_start_challenge\nwait 0.5\n";

struct LivesCase {
    const char* what;
    int stored;
    double timeLast;
    int lives;
    // A negative value means the exact time cannot be known beforehand, and the test then asks
    // only for a time later than the starting clock.
    double timeLastAfter;
    const char* timer;  // "" when none runs
};

// One life comes back per whole period, up to five. With 3 lives and 45 minutes gone, one period
// fits: the lives become 4, time_last moves on by 30 minutes, and the 15 minutes left over leave
// 15:00 on the timer. When the credit fills the lives, as after 65 minutes, time_last stays as
// stored. A start 10 minutes in the future is kept and shows 30 + 10 minutes, while one 65 minutes
// ahead is replaced by the present.
TEST_F(GameSession, TheSelectCreditsTheLivesTheWallClockBroughtBack) {
    const double now = static_cast<double>(kClockMs);
    const LivesCase cases[] = {
        {"29 minutes", 4, periodStarted(29 * kMin), 4, periodStarted(29 * kMin), "01:00"},
        {"30 minutes", 4, now - kPeriod, 5, now - kPeriod, ""},
        {"45 minutes with 3 lives", 3, periodStarted(45 * kMin), 4, periodStarted(15 * kMin), "15:00"},
        {"65 minutes with 3 lives", 3, periodStarted(65 * kMin), 5, periodStarted(65 * kMin), ""},
        {"6 bought lives", 6, now - 10 * kPeriod, 6, now - 10 * kPeriod, ""},
        {"a clock 10 minutes earlier", 4, periodStarted(-10 * kMin), 4, periodStarted(-10 * kMin), "40:00"},
        {"a clock 65 minutes earlier", 3, now + 65 * kMin, 3, -1, "30:00"},
    };
    for (const LivesCase& c : cases) {
        writeStore(livesStore(c.stored, c.timeLast));
        launch();
        // Plain auto copies the last dump, so d stays valid after the temporary result of run is
        // gone.
        auto d = run(std::string(kOpenSelect) + "dump\n").back();
        EXPECT_EQ(d["storeFlushed"]["life_now"], c.lives) << c.what;
        // Only the row with the clock 65 minutes earlier takes the other branch: its period starts
        // when the select is built, a little after now.
        if (c.timeLastAfter >= 0)
            EXPECT_EQ(d["storeFlushed"]["time_last"].get<double>(), c.timeLastAfter) << c.what;
        else
            EXPECT_GT(d["storeFlushed"]["time_last"].get<double>(), now) << c.what << ": the period starts now";
        EXPECT_EQ(livesShown(d), std::to_string(c.lives)) << c.what;
        EXPECT_EQ(livesTimer(d), c.timer) << c.what;
    }
}

// No "time_last" at all (or one months old) is decades, or months, of
// milliseconds: the lives fill up instead of a 32-bit wrap deciding.
TEST_F(GameSession, AMissingOrMonthsOldLifeClockFillsTheLives) {
    // Both passes start from one life and must stop at exactly five, however many periods have
    // gone by.
    for (bool absent : {true, false}) {
        auto s = fixture::playedStore();
        s["life_now"] = 1;
        // Ninety days are 7,776,000,000 ms, more than 32 bits hold. Cut to a signed 32-bit number
        // they would turn negative, and no life would be credited.
        if (absent)
            s.erase("time_last");
        else
            s["time_last"] = static_cast<double>(kClockMs - 90LL * 24 * 60 * kMin);
        writeStore(s);
        launch();
        auto d = run(std::string(kOpenSelect) + "dump\n").back();
        EXPECT_EQ(d["storeFlushed"]["life_now"], 5) << absent;
        EXPECT_EQ(livesTimer(d), "") << absent;
    }
}

// The first opening credits one life for the 45 minutes and must move time_last with it. If the
// start stayed where it was, the second opening would count the same 30 minutes again and give a
// fifth life.
TEST_F(GameSession, ReopeningTheSelectAtOnceKeepsTheCreditedLife) {
    writeStore(livesStore(3, periodStarted(45 * kMin)));
    launch();
    auto d = run(std::string(kOpenSelect) + "press btn_back\nwait 0.5\n" + kOpenSelect + "dump\n").back();
    EXPECT_EQ(d["store"]["life_now"], 4);
    EXPECT_EQ(d["store"]["time_last"].get<double>(), periodStarted(15 * kMin)) << "moved forward only once";
    // Only the minutes are compared, because the exact second depends on how long the presses and
    // waits took.
    EXPECT_EQ(livesTimer(d).substr(0, 2), "14") << "fifteen minutes less the seconds spent";
}

// The timer starts from 01:00. The dumps come after 60.5 and 62.5 seconds of waiting, and the life
// has to arrive between them with the select open all the while.
TEST_F(GameSession, TheLivesTimerCreditsALifeWhenItRunsOut) {
    writeStore(livesStore(4, periodStarted(29 * kMin)));
    launch();
    auto dumps = run(std::string(kOpenSelect) + "wait 59\ndump\nwait 2\ndump\n");
    EXPECT_EQ(livesShown(dumps[0]), "4");
    EXPECT_NE(livesTimer(dumps[0]), "");
    const auto& d = dumps[1];
    EXPECT_EQ(livesShown(d), "5");
    EXPECT_EQ(livesTimer(d), "") << "five lives: the timer is gone";
    EXPECT_EQ(d["storeFlushed"]["life_now"], 5);
    // Here time_last moves on by one whole period even though the lives are now full, unlike the
    // credit given when the select is built.
    EXPECT_EQ(d["storeFlushed"]["time_last"].get<double>(), periodStarted(29 * kMin) + kPeriod);
}

// The period restarts only when the lives drop below five. From 5 to 4 a new one begins, from 6 to
// 5 the lives are still full, and from 3 to 2 the one already running must go on, or the player
// would lose the five minutes waited so far.
TEST_F(GameSession, StartingALevelSpendsALife) {
    struct Case {
        int stored;
        bool clockRestarts;
    };
    for (Case c : {Case{5, true}, Case{6, false}, Case{3, false}}) {
        // Five minutes is well short of a period, so no life is credited on the way and the count
        // after the start is simply stored - 1.
        writeStore(livesStore(c.stored, static_cast<double>(kClockMs - 5 * kMin)));
        launch();
        run(std::string(kOpenSelect) + openLevel(1) + kStart);
        ASSERT_NE(session_->game(), nullptr) << c.stored;
        auto d = dump();
        EXPECT_EQ(d["storeFlushed"]["life_now"], c.stored - 1) << c.stored << ": spent for good, flushed at once";
        const double t = d["storeFlushed"]["time_last"];
        // The exact start is not known, so it is bounded: after the launch clock and no later than
        // the clock now.
        if (c.clockRestarts) {
            EXPECT_GT(t, static_cast<double>(kClockMs)) << "the period starts with the level";
            EXPECT_LE(t, static_cast<double>(session_->wallClockMs()));
        } else {
            EXPECT_EQ(t, static_cast<double>(kClockMs - 5 * kMin)) << c.stored;
        }
        EXPECT_EQ(headBar(d), nullptr) << "the select and its head bar are gone";
        EXPECT_EQ(findTag(d["scene"], 210), nullptr);
    }
}

TEST_F(GameSession, WithNoLifeTheStartButtonOpensTheLifePurchaseInstead) {
    // The period starts at the launch clock, so no life can come back during the seconds the
    // script takes.
    writeStore(livesStore(0, static_cast<double>(kClockMs)));
    launch();
    auto d = run(std::string(kOpenSelect) + openLevel(1) + kStart + "dump\n").back();
    EXPECT_EQ(session_->game(), nullptr);
    EXPECT_EQ(findTag(d["scene"], 210), nullptr) << "the level window is closed";
    const json* shop = findNode(d["scene"], "shop_itemLayer");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ((*findNode(*shop, "item_desc"))["text"], "每次挑战消耗1点，30分钟可以恢复1点");
    EXPECT_EQ((*findNode(*shop, "num_shop_item"))["text"], "5");
    EXPECT_EQ((*findNode(*shop, "num_cost_gold"))["text"], "25");
    EXPECT_EQ((*findNode(*shop, "item"))["frame"], "UI/xin.png");
    EXPECT_EQ(d["store"]["life_now"], 0);

    // The same dialog in the same place as from the head bar's add button.
    run("wait 0.6\n");
    // This position has to be read before the dialog is closed below. Both readings come at least
    // 0.6 seconds after the press that opened the dialog, so they compare like with like.
    const driver::Point fromStart = driver::worldCentre(driver::findShownByPath(session_->scene(), "shop_itemLayer/Panel_1"));
    run("press btn_exitshop_item\nwait 0.2\npress btn_add\nwait 0.6\n");
    const driver::Point fromAdd = driver::worldCentre(driver::findShownByPath(session_->scene(), "shop_itemLayer/Panel_1"));
    EXPECT_FLOAT_EQ(fromStart.x, fromAdd.x);
    EXPECT_FLOAT_EQ(fromStart.y, fromAdd.y);
    // The dialog opened by btn_add is still up here, so a press that reached the map would open
    // the level window with tag 210.
    d = run("press btn_level1\nwait 0.6\ndump\n").back();
    EXPECT_EQ(findTag(d["scene"], 210), nullptr) << "the map under the dialog takes no touch";
}

// The purchase from the head bar's add button, with the lives timer running.
TEST_F(GameSession, TwentyFiveGoldBuyFiveLivesAndStopTheTimerTwentyFourDoNothing) {
    // The two amounts sit on either side of the 25 gold price. Ten minutes into a period no life
    // is credited, so 3 + 5 = 8 comes from the purchase alone.
    for (int gold : {25, 24}) {
        auto s = livesStore(3, periodStarted(10 * kMin));
        s["gold_num"] = gold;
        writeStore(s);
        launch();
        auto d = run(std::string(kOpenSelect) + "press btn_add\nwait 0.6\npress btn_buy\nwait 0.2\ndump\n").back();
        const auto purchases = callsNamed(d["analytics"], "purchase");
        if (gold == 25) {
            EXPECT_EQ(d["storeFlushed"]["gold_num"], 0);
            EXPECT_EQ(d["storeFlushed"]["life_now"], 8) << "bought lives go beyond five";
            EXPECT_EQ(livesShown(d), "8");
            EXPECT_EQ(livesTimer(d), "") << "the regeneration timer is removed";
            EXPECT_EQ(findNode(d["scene"], "shop_itemLayer"), nullptr) << "the dialog closes";
            // Has to stop the test when the count is wrong, because the next lines index the first
            // purchase.
            ASSERT_EQ(purchases.size(), 1u);
            EXPECT_EQ(purchases[0]["item"], "life");
            EXPECT_EQ(purchases[0]["amount"], 5);
            EXPECT_EQ(purchases[0]["price"], 20);
        } else {
            EXPECT_EQ(d["store"]["gold_num"], 24);
            EXPECT_EQ(d["store"]["life_now"], 3);
            EXPECT_EQ(livesShown(d), "3");
            EXPECT_NE(livesTimer(d), "");
            EXPECT_NE(findNode(d["scene"], "shop_itemLayer"), nullptr) << "the dialog stays";
            EXPECT_TRUE(purchases.empty());
        }
    }
}

TEST_F(GameSession, ClosingThePurchaseChangesNothing) {
    writeStore(fixture::playedStore());
    launch();
    auto d = run(std::string(kOpenSelect) + "press btn_add\nwait 0.6\npress btn_exitshop_item\nwait 0.2\ndump\n").back();
    EXPECT_EQ(findNode(d["scene"], "shop_itemLayer"), nullptr);
    // Ten gold and five lives are what playedStore supplies, so these two numbers must follow any
    // change there.
    EXPECT_EQ(d["store"]["gold_num"], 10);
    EXPECT_EQ(d["store"]["life_now"], 5);
}

// The map: unlocked levels take touches and carry a light, the newest the
// current-level one; locked ones are grey and refuse touches.
TEST_F(GameSession, TheMapUnlocksLevelsUpToTheStoredOne) {
    // 17 is one past the last level: all sixteen are then unlocked and none of them is the current
    // one.
    for (int unlocked : {1, 5, 17}) {
        auto s = fixture::playedStore();
        s["level_now"] = unlocked;
        writeStore(s);
        launch();
        auto d = run(std::string(kOpenSelect) + "dump\n").back();
        const json* select = findNode(d["scene"], "challengeLayer");
        ASSERT_NE(select, nullptr);
        // The lights are compared as an ordered list, so they must be children of the select in
        // level order. With 5 unlocked that is four passed lights followed by the current one.
        std::vector<std::string> lights;
        for (const auto& c : (*select)["children"])
            if (c["kind"] == "skeleton") lights.push_back(c["animation"]["0"]);
        std::vector<std::string> want;
        for (int n = 1; n <= std::min(unlocked, 16); ++n)
            want.push_back(n == unlocked ? "guangqia_dangqian" : "guanqia_yiguo");
        EXPECT_EQ(lights, want) << unlocked;
        for (int n = 1; n <= 16; ++n) {
            const json* b = findNode(*select, "btn_level" + std::to_string(n));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ((*b)["touch"], n <= unlocked) << unlocked << " level " << n;
        }
        // Colours are not dumped: read them off the map's nodes.
        eng::Node* map = driver::findShownByPath(session_->scene(), "btn_level1")->parent();
        constexpr eng::Color3 kPlain{255, 255, 255};
        // Three separate tag ranges hold the parts of a level: 44 to 59 the buttons, 144 to 159
        // the captions and 243 to 258 the decorations. Renumbering nodes on the map breaks these
        // lookups.
        for (int n = 1; n <= 16; ++n) {
            const bool locked = n > unlocked;
            const eng::Color3 button = locked ? eng::Color3{99, 110, 122} : kPlain;
            const eng::Color3 caption = locked ? eng::Color3{61, 153, 159} : kPlain;
            const eng::Color3 decor = locked ? eng::Color3{42, 42, 59} : kPlain;
            EXPECT_EQ(map->getChildByTag(43 + n)->color(), button) << n;
            EXPECT_EQ(map->getChildByTag(143 + n)->color(), caption) << n;
            EXPECT_EQ(map->getChildByTag(242 + n)->color(), decor) << n;
        }
        // The level is reported as stored, so 17 is sent as 17 and not cut to the sixteen on the
        // map.
        EXPECT_EQ(callsNamed(d["analytics"], "setPlayerLevel").back()["level"], unlocked);
    }
}

TEST_F(GameSession, TheLevelWindowShowsTheGoalAndItsCloseButtonShutsIt) {
    auto s = fixture::playedStore();
    // Level 10 has to be unlocked, or its button would refuse the touch and no window would open.
    s["level_now"] = 12;
    writeStore(s);
    launch();
    auto dumps = run(std::string(kOpenSelect) + openLevel(10) + "dump\npress btn_exit_levelstart\nwait 0.2\ndump\n");
    const json* window = findTag(dumps[0]["scene"], 210);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ((*findNode(*window, "num_level"))["text"], "10");
    EXPECT_EQ((*findNode(*window, "text_challenge_goal"))["text"], "40s达到5000分");
    EXPECT_EQ(findTag(dumps[1]["scene"], 210), nullptr);
    EXPECT_EQ(dumps[1]["store"]["life_now"], 5) << "closing spends nothing";
}

TEST_F(GameSession, TheMenuLeadsToTheSelectAndItsBackButtonLeadsBack) {
    writeStore(fixture::playedStore());
    launch();
    // The first dump follows the press with no wait, so the menu panel must be gone and the select
    // built at once. The same holds for the way back.
    auto dumps = run("press btn_challenge\ndump\nwait 1.5\npress btn_back\ndump\n");
    const auto& inSelect = dumps[0];
    EXPECT_EQ(findTag(inSelect["scene"], 300), nullptr) << "the menu panel is gone";
    EXPECT_NE(findNode(inSelect["scene"], "challengeLayer"), nullptr);
    EXPECT_TRUE((*findNode(inSelect["scene"], "ScrollView"))["scroll"]) << "the map scrolls";
    EXPECT_EQ((*findTag(inSelect["scene"], 418))["animation"]["0"], "fengkuang_ruchang");
    // The size check protects the call to back, and the voice has to be the latest effect played,
    // not just one among them.
    auto effects = callsNamed(inSelect["audio"], "playEffect");
    ASSERT_GE(effects.size(), 2u);
    EXPECT_EQ(effects.back()["args"]["file"], "sound/voice_challenge.mp3");

    const auto& back = dumps[1];
    EXPECT_NE(findTag(back["scene"], 300), nullptr) << "the menu is built again";
    EXPECT_NE(findTag(back["scene"], 301), nullptr);
    EXPECT_EQ(findNode(back["scene"], "challengeLayer"), nullptr);
    EXPECT_EQ(findNode(back["scene"], "headLayer"), nullptr);
    // The ScrollView is found both in the select and in the menu, so its scroll flag is what has
    // to change on the way back.
    EXPECT_FALSE((*findNode(back["scene"], "ScrollView"))["scroll"]);
    EXPECT_EQ((*findTag(back["scene"], 418))["animation"]["0"], "fengkuang_tuichang");
}

}  // namespace
