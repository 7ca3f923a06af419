#pragma once
// A whole game run through the driver library on the real asset set, with a
// store the test prepares and a fixed wall clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/interpreter.h"
#include "driver/session.h"

namespace fixture {

inline constexpr int64_t kClockMs = 1'700'000'000'000;

// Board helpers: the resting point of a cell in design space (the game
// layer sits 10 points up).
inline float cellX(int col) { return static_cast<float>(static_cast<int>(1536 - 153.6 * col + 76.8)); }
inline float cellY(int row) { return static_cast<float>(static_cast<int>(135 * row - 67.5)) + 10; }
inline std::string cellKey(int col, int row) { return std::to_string(1000 + (col - 1) * 10 + row); }
// The script line that taps a cell.
inline std::string tapCell(int col, int row) {
    return "tap " + std::to_string(cellX(col)) + " " + std::to_string(cellY(row)) + "\n";
}

// A store after the first run with a saved board, empty so far ("issave" set,
// so the continue button is live); tests add blocks to it.
inline nlohmann::json playedStore() {
    nlohmann::json s = {{"first", false},     {"high_score", 0},   {"gold_num", 10},  {"item1_num", 0},
                        {"item2_num", 0},     {"item3_num", 0},    {"life_now", 5},   {"level_now", 1},
                        {"music_on", true},   {"sound_on", true},  {"double_on", false},
                        {"time_last", 1.0},   {"issave", true},   {"is_patterns_guided", true},
                        {"is_tribble_guided", true}};
    for (int n = 1001; n <= 1100; ++n) s[std::to_string(n)] = 1000;
    return s;
}

// A saved board from ten text rows, top row first, column 10 at the left;
// a digit is a colour (look 0), '.' an empty cell.
inline void putBoard(nlohmann::json& s, const std::vector<std::string>& rows) {
    for (int col = 1; col <= 10; ++col)
        for (int row = 1; row <= 10; ++row) {
            const char ch = rows[10 - row][10 - col];
            s[cellKey(col, row)] = ch == '.' ? 1000 : (ch - '0') * 10;
        }
}

class GameSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("morlo-driver-" + std::to_string(getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        storePath_ = (dir_ / "store.json").string();
    }
    void TearDown() override {
        session_.reset();
        std::filesystem::remove_all(dir_);
    }

    void writeStore(const nlohmann::json& values) {
        std::ofstream out(storePath_);
        out << values.dump();
    }
    nlohmann::json readStoreFile() const {
        std::ifstream in(storePath_);
        if (!in) return nullptr;
        return nlohmann::json::parse(in, nullptr, false);
    }

    driver::Options options() const {
        driver::Options o;
        o.storePath = storePath_;
        o.assetsDir = MORLO_ASSETS_DIR;
        o.clockMs = kClockMs;
        o.seed = 7;
        return o;
    }
    void launch(driver::Options o) {
        session_.reset();
        session_ = std::make_unique<driver::Session>(std::move(o));
        std::string error;
        ASSERT_TRUE(session_->launch(error)) << error;
    }
    void launch() { launch(options()); }
    // Ends the process as a host would: a flush, then the session goes.
    void quit() {
        session_->finish();
        session_.reset();
    }

    // Runs script lines; fails the test on a script error. Returns the dumps.
    std::vector<nlohmann::json> run(const std::string& script) {
        driver::Interpreter in(*session_);
        std::istringstream lines(script);
        std::ostringstream out, err;
        int rc = in.run(lines, out, err);
        EXPECT_EQ(rc, 0) << err.str();
        std::vector<nlohmann::json> dumps;
        std::istringstream dumped(out.str());
        for (std::string l; std::getline(dumped, l);) dumps.push_back(nlohmann::json::parse(l));
        return dumps;
    }
    nlohmann::json dump() { return session_->dump(); }

    std::filesystem::path dir_;
    std::string storePath_;
    std::unique_ptr<driver::Session> session_;
};

// Depth-first search of a dumped tree.
inline const nlohmann::json* findNode(const nlohmann::json& tree, const std::string& name) {
    if (tree.is_object() && tree.value("name", "") == name) return &tree;
    if (tree.is_object() && tree.contains("children"))
        for (const auto& c : tree["children"])
            if (auto* f = findNode(c, name)) return f;
    return nullptr;
}
inline const nlohmann::json* findTag(const nlohmann::json& tree, int tag) {
    if (tree.is_object() && tree["tag"].is_number() && tree["tag"] == tag) return &tree;
    if (tree.is_object() && tree.contains("children"))
        for (const auto& c : tree["children"])
            if (auto* f = findTag(c, tag)) return f;
    return nullptr;
}
// Audio or analytics calls named `call`.
inline std::vector<nlohmann::json> callsNamed(const nlohmann::json& calls, const std::string& call) {
    std::vector<nlohmann::json> out;
    for (const auto& c : calls)
        if (c["call"] == call) out.push_back(c);
    return out;
}

}  // namespace fixture
