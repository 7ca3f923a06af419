// The headless game killed with SIGKILL, as a phone's system ends an app:
// after the way to the background the next start continues the same level,
// and kills at any moment of play and flushes leave a whole store behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/random.h"
#include "engine/store.h"

namespace fs = std::filesystem;

namespace {

// A morlo-headless process fed through a pipe, one command at a time.
class Player {
public:
    explicit Player(const std::string& store, uint64_t seed = 7) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const std::string seedText = std::to_string(seed);
            ::execl(MORLO_HEADLESS_BIN, MORLO_HEADLESS_BIN, "--store", store.c_str(), "--seed", seedText.c_str(),
                    "--clock-ms", "1700000000000", "-", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in_ = ::fdopen(toChild[1], "w");
        out_ = ::fdopen(fromChild[0], "r");
    }
    ~Player() {
        if (in_) std::fclose(in_);
        if (pid_ > 0 && !reaped_) kill();
        if (out_) std::fclose(out_);
    }
    bool started() const { return pid_ > 0 && in_ && out_; }
    void send(const std::string& lines) {
        std::fputs(lines.c_str(), in_);
        std::fflush(in_);
    }
    // Sends the lines and a dump, and waits for the dump: every line before
    // it has been carried out.
    nlohmann::json ask(const std::string& lines) {
        send(lines + "dump\n");
        std::string line;
        for (int c; (c = std::fgetc(out_)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
        return nlohmann::json::parse(line, nullptr, false);
    }
    int kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    bool reaped_ = false;
};

class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("morlo-kill-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = (dir_ / "store.json").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string tapCell(int col, int row) const {
        const int x = static_cast<int>(1536 - 153.6 * col + 76.8);
        const int y = static_cast<int>(135 * row - 67.5) + 10;
        return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    // A pair of one colour on the dumped board, or {0, 0}.
    static std::pair<int, int> somePair(const nlohmann::json& board) {
        std::map<std::pair<int, int>, int> colour;
        for (const auto& b : board) colour[{b["col"], b["row"]}] = b["colour"];
        for (const auto& [cell, c] : colour) {
            auto up = colour.find({cell.first, cell.second + 1});
            if (up != colour.end() && up->second == c) return cell;
        }
        return {0, 0};
    }

    fs::path dir_;
    std::string store_;
};

std::vector<std::pair<int, int>> boardCells(const nlohmann::json& game) {
    std::vector<std::pair<int, int>> out;
    for (const auto& b : game["board"]) out.emplace_back(b["tag"], b["colour"].get<int>() * 10 + b["variant"].get<int>());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(KillTest, KilledInTheBackgroundTheNextStartContinuesTheSameLevel) {
    nlohmann::json played;
    {
        Player p(store_);
        ASSERT_TRUE(p.started());
        auto dealt = p.ask("press btn_start\nwait 1.5\n");
        ASSERT_FALSE(dealt["game"].is_null());
        const auto [col, row] = somePair(dealt["game"]["board"]);
        ASSERT_GT(col, 0) << "no pair on the dealt board";
        played = p.ask(tapCell(col, row) + "wait 3\n");
        ASSERT_GT(played["game"]["score"].get<int>(), 0);
        p.ask("background\n");
        const int status = p.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    Player next(store_);
    auto resumed = next.ask("press btn_goon\nwait 0.5\n");
    ASSERT_FALSE(resumed["game"].is_null()) << "continue is offered";
    EXPECT_EQ(resumed["game"]["score"], played["game"]["score"]);
    EXPECT_EQ(resumed["game"]["level"], played["game"]["level"]);
    EXPECT_EQ(resumed["game"]["target"], played["game"]["target"]);
    EXPECT_EQ(boardCells(resumed["game"]), boardCells(played["game"]));
}

TEST_F(KillTest, KilledAfterComingBackNoSaveIsLeftToContinue) {
    {
        Player p(store_);
        ASSERT_TRUE(p.started());
        p.ask("press btn_start\nwait 1.5\nbackground\nwait 2\nforeground\nwait 0.5\n");
        p.kill();
    }
    std::ifstream in(store_);
    const auto disk = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(disk.is_object());
    EXPECT_EQ(disk.value("issave", true), false) << "the background save was withdrawn on disk too";
}

// Kills at random moments of play, background saves and flushes. Each start
// continues from what the last one left; the store must always parse, hold
// whole values, and leftover temporary files never pile up. MORLO_KILLS sets
// the count (the documented full run is 1000).
TEST_F(KillTest, KillsAtRandomMomentsLeaveAWholeStoreAndNoLeftovers) {
    const char* env = std::getenv("MORLO_KILLS");
    const int kills = env ? std::atoi(env) : 40;
    eng::Random r(15);
    int midFlushLeftovers = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        Player p(store_, static_cast<uint64_t>(k + 1));
        ASSERT_TRUE(p.started());
        // A burst of play that flushes often: continue or a new game, taps
        // all over the board, trips to the background and back.
        std::string burst = r.intInRange(0, 1) ? "press btn_goon\n" : "press btn_start\n";
        for (int i = 0; i < 12; ++i) {
            switch (r.intInRange(0, 3)) {
            case 0: burst += "background\nforeground\n"; break;
            case 1: burst += "wait 0.3\n"; break;
            default: burst += tapCell(r.intInRange(1, 10), r.intInRange(1, 10)); break;
            }
        }
        if (r.intInRange(0, 3) == 0) {
            p.ask(burst);  // killed while idle, after the burst
        } else {
            p.send(burst);
            ::usleep(static_cast<useconds_t>(r.intInRange(0, 150'000)));
        }
        const pid_t pid = p.pid();
        p.kill();

        // Whole: a store file that parses, with every saved cell a block or empty.
        if (fs::exists(store_)) {
            std::ifstream in(store_, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::map<std::string, eng::KeyValueStore::Value> values;
            std::string problem;
            ASSERT_TRUE(eng::KeyValueStore::parseText(text, values, problem)) << problem;
            for (int n = 1001; n <= 1100; ++n) {
                auto it = values.find(std::to_string(n));
                if (it == values.end()) continue;
                const int64_t v = std::get<int64_t>(it->second);
                EXPECT_TRUE(v == 1000 || (v >= 0 && v <= 41 && v % 10 <= 1)) << n << ": " << v;
            }
        }
        ASSERT_FALSE(fs::exists(store_ + ".corrupt")) << "a killed flush left a damaged store";
        // The killed flush's own temporary file, and at most one older one: a
        // process killed before it opened the store had no chance to remove it.
        int own = 0, older = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("store.json.tmp.", 0) != 0) continue;
            (name == "store.json.tmp." + std::to_string(pid) ? own : older) += 1;
        }
        EXPECT_LE(older, 1) << "temporary files pile up";
        midFlushLeftovers += own;
    }
    // One start that gets to open the store leaves none at all.
    {
        Player last(store_);
        ASSERT_FALSE(last.ask("").is_discarded());
        last.kill();
    }
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind("store.json.tmp.", 0), std::string::npos) << e.path();
    RecordProperty("kills", kills);
    RecordProperty("kills_mid_flush", midFlushLeftovers);
    std::printf("%d kills, %d during a flush\n", kills, midFlushLeftovers);
}

}  // namespace
