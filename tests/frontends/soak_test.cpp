// Ten virtual minutes of random taps on the board (fixed seeds): the board's
// tags, rows and columns agree whenever it is idle, and effects leave no
// node behind. Also prints how much faster than real time the driver ran.
#include <chrono>
#include <cstdio>
#include <set>

#include "board/cells.h"
#include "board/cube.h"
#include "driver/node_path.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/random.h"
#include "play/Game.h"
#include "session_fixture.h"

namespace {

using fixture::GameSession;

// Nodes that are not blocks, lit patterns or guides: what effects add to
// and must take away again.
size_t transientCount(const eng::Node* n) {
    if (dynamic_cast<const cube*>(n)) return 0;
    if (n->tag() >= 401 && n->tag() <= 405) return 0;
    if (n->name() == "guideLayer" || n->name() == "blackLayer") return 0;
    size_t c = 1;
    for (const auto& k : n->children()) c += transientCount(k.get());
    return c;
}

// Checks the board of an idle game; returns the first disagreement, or "".
std::string boardFault(Game* g) {
    std::set<int> tags;
    int height[11] = {0};
    int minCol = 11;  // blocks gather towards column 10 (the left edge)
    for (const auto& b : g->board) {
        const int col = b->getCol(), row = b->getRow();
        if (col < 1 || col > 10 || row < 1 || row > 10) return "cell out of range: " + std::to_string(b->tag());
        if (b->tag() != board::tagOf(col, row))
            return "tag " + std::to_string(b->tag()) + " but column " + std::to_string(col) + " row " +
                   std::to_string(row);
        if (!tags.insert(b->tag()).second) return "two blocks share tag " + std::to_string(b->tag());
        if (g->getChildByTag(b->tag()) == nullptr) return "block " + std::to_string(b->tag()) + " not on the layer";
        if (b->parent() != g) return "block " + std::to_string(b->tag()) + " has another parent";
        height[col] = std::max(height[col], row);
        minCol = std::min(minCol, col);
    }
    for (int c = 1; c <= 10; ++c) {
        int count = 0;
        for (const auto& b : g->board) count += b->getCol() == c;
        if (count != height[c]) return "column " + std::to_string(c) + " has a gap below its top";
        if (c >= minCol && count == 0) return "empty column " + std::to_string(c) + " was not closed";
    }
    return {};
}

TEST_F(GameSession, TenMinutesOfRandomTapsKeepTheBoardConsistentAndLeaveNoNodes) {
    auto s = fixture::playedStore();
    s["double_on"] = false;
    writeStore(s);
    auto o = options();
    o.seed = 12345;
    launch(o);
    eng::Random taps(99);
    const auto wallStart = std::chrono::steady_clock::now();

    run("press btn_start\nwait 15\n");
    ASSERT_NE(session_->game(), nullptr);
    const size_t base = transientCount(session_->scene());

    int checks = 0, taps_made = 0, levels = 0, restarts = 0;
    std::string error;
    auto pressIfShown = [&](const char* path) {
        if (!driver::findShownByPath(session_->scene(), path)) return false;
        EXPECT_TRUE(session_->press(path, error)) << error;
        return true;
    };
    int lastLevel = 1;
    while (eng::Director::get().time() < 600.0) {
        Game* g = session_->game();
        if (!g) {
            ASSERT_TRUE(pressIfShown("btn_start")) << "neither a game nor the menu";
            ++restarts;
            continue;
        }
        if (g->level != lastLevel) {
            lastLevel = g->level;
            ++levels;
        }
        if (g->boardIdle && g->inputAllowed) {
            ++checks;
            const std::string fault = boardFault(g);
            ASSERT_EQ(fault, "") << "at " << eng::Director::get().time() << " s";
        }
        if (pressIfShown("btn_exitgame") || pressIfShown("btn_exitlevel") || pressIfShown("blackLayer/Panel_1")) {
            session_->wait(0.5);
            continue;
        }
        const float x = static_cast<float>(taps.intInRange(10, 1526));
        const float y = static_cast<float>(taps.intInRange(20, 1360));
        session_->tap(x, y);
        ++taps_made;
        session_->wait(taps.intInRange(0, 40) / 60.0);
    }

    // Let every effect finish, then count again on a live game screen.
    session_->wait(20);
    for (const char* path : {"btn_exitlevel", "btn_exitgame"}) {
        if (driver::findShownByPath(session_->scene(), path)) {
            ASSERT_TRUE(session_->press(path, error)) << error;
            session_->wait(20);
        }
    }
    if (!session_->game()) {
        ASSERT_TRUE(session_->press("btn_start", error)) << error;
        session_->wait(20);
    }
    EXPECT_EQ(transientCount(session_->scene()), base);

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double virt = eng::Director::get().time();
    std::printf("soak: %.0f s virtual in %.2f s wall (%.0fx real time), %d taps, %d idle checks, %d level changes, "
                "%d new runs\n",
                virt, wall, virt / wall, taps_made, checks, levels, restarts);
    EXPECT_GT(checks, 100);
    EXPECT_GT(taps_made, 500);

    // No effect waits for its file in the frame that plays it: each one was
    // preloaded with the screen that plays it (and not freed since).
    std::set<std::string> preloaded, late;
    for (const auto& c : eng::Audio::get().calls()) {
        const std::string file = c.args.value("file", "");
        if (c.call == "preload") preloaded.insert(file);
        if (c.call == "unload") preloaded.erase(file);
        if (c.call == "playEffect" && !preloaded.count(file)) late.insert(file);
    }
    EXPECT_TRUE(late.empty()) << "played before they were preloaded: " << nlohmann::json(late).dump();
}

}  // namespace
