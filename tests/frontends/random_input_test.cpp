// Random input across every screen under the sanitizers: random touches
// anywhere, presses of whatever buttons are shown, Back, trips to the
// background, and wall-clock jumps both ways. After each input the board's
// tags, columns and rows agree, every block at rest is on its cell, the
// store file parses, and back on a settled menu the transient node count is
// where it started.
//
// The test command runs a slice. The full run (documented in the README):
//   tools/random_run.sh [INPUTS_PER_SHARD] [SHARDS]
// (four shards of 250000 by default, side by side: 10^6 inputs); each shard
// prints its figures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include "board/cells.h"
#include "board/cube.h"
#include "driver/node_path.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/store.h"
#include "play/Game.h"
#include "session_fixture.h"

namespace {

using fixture::GameSession;

void collectButtons(eng::Node* n, std::vector<eng::Button*>& out) {
    if (!n->isVisible()) return;
    if (auto* b = dynamic_cast<eng::Button*>(n); b && b->isTouchEnabled()) out.push_back(b);
    for (const auto& c : n->children()) collectButtons(c.get(), out);
}

// What a player would call the screens on show, by a button only that screen has.
std::set<std::string> screensShown(eng::Node* scene, const Game* g) {
    static const std::pair<const char*, const char*> markers[] = {
        {"btn_start", "menu"},
        {"btn_music", "settings"},
        {"btn_exitlevel", "no-moves prompt"},
        {"useLayer", "item dialog"},
        {"levelBonusLayer", "cards"},
        {"btn_exitgame", "failure"},
        {"btn_revive", "revive"},
        {"btn_level1", "challenge select"},
        {"pauseLayer", "pause"},
        {"shop_itemLayer", "shop"},
        {"winLayer", "win"},
    };
    std::set<std::string> out;
    for (const auto& [path, name] : markers)
        if (driver::findShownByPath(scene, path)) out.insert(name);
    if (g) out.insert(g->challengeRun ? "challenge play" : "game");
    return out;
}

size_t transientCount(const eng::Node* n) {
    if (dynamic_cast<const cube*>(n)) return 0;
    size_t c = 1;
    for (const auto& k : n->children()) c += transientCount(k.get());
    return c;
}

// The board of an idle game against its own bookkeeping; "" when it agrees.
std::string boardFault(Game* g) {
    std::set<int> tags;
    int height[11] = {0}, count[11] = {0};
    for (const auto& b : g->board) {
        const int col = b->getCol(), row = b->getRow();
        const std::string id = "block " + std::to_string(b->tag());
        if (col < 1 || col > 10 || row < 1 || row > 10) return id + ": cell out of range";
        if (b->tag() != board::tagOf(col, row))
            return id + ": at column " + std::to_string(col) + " row " + std::to_string(row);
        if (!tags.insert(b->tag()).second) return id + ": two blocks on one cell";
        if (b->parent() != g) return id + ": not on the play screen";
        if (b->runningActionCount() == 0) {
            const eng::Vec2 p = b->position();
            if (std::abs(p.x - board::cellX(col)) > 1.0 || std::abs(p.y - board::cellY(row)) > 1.0)
                return id + ": at rest off its cell, at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        }
        height[col] = std::max(height[col], row);
        ++count[col];
    }
    for (int c = 1; c <= 10; ++c)
        if (count[c] != height[c]) return "column " + std::to_string(c) + " has a gap";
    return {};
}

// Starting stores: a fresh install (tutorials), a rich player (every paid
// thing affordable, every challenge level open), a player out of lives.
nlohmann::json startingStore(int kind) {
    auto s = fixture::playedStore();
    switch (kind) {
    case 1:
        s["gold_num"] = 5000;
        for (const char* k : {"item1_num", "item2_num", "item3_num"}) s[k] = 3;
        s["level_now"] = 16;
        s["double_on"] = true;
        break;
    case 2:
        s["life_now"] = 0;
        s["gold_num"] = 60;
        s["is_patterns_guided"] = false;
        s["is_tribble_guided"] = false;
        break;
    default:
        break;
    }
    return s;
}

TEST_F(GameSession, RandomInputAcrossEveryScreen) {
    const char* inputsEnv = std::getenv("MORLO_RANDOM_INPUTS");
    const char* seedEnv = std::getenv("MORLO_RANDOM_SEED");
    const long total = inputsEnv ? std::atol(inputsEnv) : 20000;
    const uint64_t seed = seedEnv ? std::strtoull(seedEnv, nullptr, 10) : 1;
    constexpr long kInputsPerSession = 1500;
    eng::Random r(seed * 7919);
    const auto started = std::chrono::steady_clock::now();

    std::map<std::string, long> screens;
    long inputs = 0, sessions = 0, boardChecks = 0, menuChecks = 0;
    size_t menuBase = 0;
    std::string error;
    while (inputs < total) {
        // A new process: a fresh install, a prepared store, or the last one's.
        const int kind = static_cast<int>(sessions % 4);
        if (kind == 3) {
            // keep the file the last session left
        } else if (kind == 0) {
            std::filesystem::remove(storePath_);
        } else {
            writeStore(startingStore(kind));
        }
        auto o = options();
        o.seed = seed * 100000 + static_cast<uint64_t>(sessions);
        launch(o);
        eng::log::setQuiet(true);
        ++sessions;
        const float V = eng::Director::get().visibleSize().height;

        std::deque<std::string> recent;  // the last inputs, for a failure's message
        auto note = [&](std::string what) {
            recent.push_back(std::to_string(eng::Director::get().time()) + " s: " + std::move(what));
            if (recent.size() > 12) recent.pop_front();
        };
        auto history = [&] {
            std::string out;
            for (const auto& l : recent) out += "\n  " + l;
            return out;
        };
        for (long i = 0; i < kInputsPerSession && inputs < total; ++i, ++inputs) {
            int pick = r.intInRange(0, 99);
            // A player in a level mostly taps groups: that is what ends
            // levels and opens the screens after them.
            if (Game* g = session_->game(); g && r.intInRange(0, 99) < 70) {
                std::map<std::pair<int, int>, int> colour;
                for (const auto& b : g->board) colour[{b->getCol(), b->getRow()}] = b->getNum();
                std::vector<std::pair<int, int>> pairs;
                for (const auto& [cell, c] : colour) {
                    auto up = colour.find({cell.first, cell.second + 1});
                    auto left = colour.find({cell.first + 1, cell.second});
                    if ((up != colour.end() && up->second == c) || (left != colour.end() && left->second == c))
                        pairs.push_back(cell);
                }
                if (!pairs.empty()) {
                    const auto [col, row] = pairs[static_cast<size_t>(r.intInRange(0, static_cast<int>(pairs.size()) - 1))];
                    const eng::Vec2 at = g->convertToWorld({static_cast<float>(board::cellX(col)), static_cast<float>(board::cellY(row))});
                    note("tap group at column " + std::to_string(col) + " row " + std::to_string(row));
                    session_->tap(at.x, at.y);
                    pick = -1;
                }
            }
            if (pick < 0) {
                // done above
            } else if (pick < 40) {
                const float x = static_cast<float>(r.intInRange(0, 1536)), y = static_cast<float>(r.intInRange(0, static_cast<int>(V)));
                note("tap " + std::to_string(x) + " " + std::to_string(y));
                session_->tap(x, y);
            } else if (pick < 45) {
                float x = static_cast<float>(r.intInRange(0, 1536)), y = static_cast<float>(r.intInRange(0, static_cast<int>(V)));
                note("drag from " + std::to_string(x) + " " + std::to_string(y));
                session_->touch(eng::TouchPhase::Began, x, y);
                for (int m = r.intInRange(1, 4); m > 0; --m) {
                    x += static_cast<float>(r.intInRange(-200, 200));
                    y += static_cast<float>(r.intInRange(-200, 200));
                    session_->touch(eng::TouchPhase::Moved, x, y);
                }
                session_->touch(r.intInRange(0, 5) ? eng::TouchPhase::Ended : eng::TouchPhase::Cancelled, x, y);
            } else if (pick < 77) {
                std::vector<eng::Button*> buttons;
                collectButtons(session_->scene(), buttons);
                if (!buttons.empty()) {
                    eng::Button* b = buttons[static_cast<size_t>(r.intInRange(0, static_cast<int>(buttons.size()) - 1))];
                    const auto p = driver::worldCentre(b);
                    note("press " + b->name());
                    session_->tap(p.x, p.y);
                }
            } else if (pick < 80) {
                note("back");
                session_->keyRelease(static_cast<int>(eng::KeyCode::Back));
            } else if (pick < 85) {
                note("background and back");
                session_->background();
                session_->wait(r.intInRange(0, 3600));
                if (r.intInRange(0, 2) == 0) session_->rewindWallClock(r.intInRange(0, 7'200'000));
                session_->foreground();
            } else if (pick < 88) {
                note("clock forward");
                session_->advanceWallClock(r.intInRange(0, 7'200'000));
            } else if (pick < 90) {
                note("clock back");
                session_->rewindWallClock(r.intInRange(0, 7'200'000));
            } else {
                note("wait");
                session_->wait(r.intInRange(30, 180) / 60.0);
            }
            session_->frames(r.intInRange(0, 20));

            Game* g = session_->game();
            const auto now = screensShown(session_->scene(), g);
            for (const auto& s : now) ++screens[s];
            const std::string at = " (input " + std::to_string(inputs) + ", session " + std::to_string(sessions) + ")";
            if (g && g->boardIdle && g->inputAllowed) {
                ++boardChecks;
                const std::string fault = boardFault(g);
                ASSERT_EQ(fault, "") << at << history();
            }
            if (i % 100 == 99 && std::filesystem::exists(storePath_)) {
                std::ifstream in(storePath_, std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                std::map<std::string, eng::KeyValueStore::Value> values;
                std::string problem;
                ASSERT_TRUE(eng::KeyValueStore::parseText(text, values, problem)) << problem << at << history();
            }
            // Back on the bare menu: once its effects are over, the nodes are
            // the ones it started with.
            if (now == std::set<std::string>{"menu"} && i % 25 == 0 && !session_->inBackground()) {
                session_->wait(8);
                if (screensShown(session_->scene(), session_->game()) == std::set<std::string>{"menu"}) {
                    const size_t n = transientCount(session_->scene());
                    if (menuBase == 0) menuBase = n;
                    ++menuChecks;
                    ASSERT_EQ(n, menuBase) << "nodes left behind on the menu" << at << history();
                }
            }
        }
        session_->finish();
        eng::log::setQuiet(false);
    }

    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("random input: %ld inputs, %ld sessions, seed %llu, %.0f s, %ld board checks, %ld menu checks\n",
                inputs, sessions, static_cast<unsigned long long>(seed), secs, boardChecks, menuChecks);
    for (const auto& [name, n] : screens) std::printf("  %-18s %ld inputs\n", name.c_str(), n);
    // Each of these is reached by a slice already.
    for (const char* s : {"menu", "settings", "game", "challenge select", "challenge play"})
        EXPECT_GT(screens[s], 0) << s << " never reached";
    EXPECT_GT(boardChecks, 0);
    EXPECT_GT(menuChecks, 0);
}

}  // namespace
