#pragma once
// A Game layer on a running scene with its own store, driven by the engine's
// virtual clock. Boards are set up exactly through the saved-level keys.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/cells.h"
#include "board/cube.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/store.h"
#include "app/start.h"
#include "play/Game.h"

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::log::setQuiet(true);
        eng::Director::reset();
        eng::Assets::get().setRoot(MORLO_SOURCE_DIR "/assets");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = (std::filesystem::temp_directory_path() /
                 ("morlo-play-" + std::string(info->test_suite_name()) + "-" + info->name() + ".json"))
                    .string();
        std::filesystem::remove(path_);
        store_ = std::make_unique<eng::KeyValueStore>(path_);
        eng::Director::get().setStore(store_.get());
        eng::Director::get().seed(7);
        // The game starts as the app does: the root scene with its menu.
        scene_ = start::createScene();
        eng::Director::get().runWithScene(scene_);
        root_ = start::getInstance();
    }

    void TearDown() override {
        game_ = nullptr;
        scene_ = nullptr;
        eng::Director::reset();
        eng::Director::get().setStore(nullptr);
        store_.reset();
        std::filesystem::remove(path_);
    }

    eng::KeyValueStore& store() { return *store_; }

    // A new or continued run, started by the menu's buttons.
    Game& startRun(bool resume = false) {
        if (resume)
            root_->goon(nullptr, eng::TouchPhase::Began);
        else
            root_->startgame(nullptr, eng::TouchPhase::Began);
        game_ = root_->getChildByName<Game>("gamelayer");
        EXPECT_NE(game_.get(), nullptr);
        return *game_;
    }

    // Writes a saved board: ten rows, top (row 10) first, column 10 at the
    // left; a digit is a colour (look 0), '.' an empty cell.
    void saveBoard(const std::vector<std::string>& rows) {
        for (int col = 1; col <= 10; ++col)
            for (int row = 1; row <= 10; ++row) {
                const char ch = rows[10 - row][10 - col];
                store().setInt(std::to_string(board::tagOf(col, row)), ch == '.' ? 1000 : (ch - '0') * 10);
            }
    }

    // Continues the saved board with the given score and target.
    Game& resumeBoard(const std::vector<std::string>& rows, int score = 0, int target = 900, int level = 1) {
        saveBoard(rows);
        store().setInt("score", score);
        store().setInt("target", target);
        store().setInt("level", level);
        return startRun(true);
    }

    void advance(double seconds) { eng::Director::get().advance(seconds); }

    // A touch at the resting point of a cell: began, one frame, ended, one frame.
    void tap(int col, int row) {
        const eng::Vec2 p = game_->convertToWorld(
            {static_cast<float>(board::cellX(col)), static_cast<float>(board::cellY(row))});
        tapAt(p);
    }
    void tapAt(eng::Vec2 p) {
        auto& d = eng::Director::get();
        d.events().queueTouch(eng::TouchPhase::Began, 1, p);
        d.step(1.0 / 60);
        d.events().queueTouch(eng::TouchPhase::Ended, 1, p);
        d.step(1.0 / 60);
    }

    cube* at(int col, int row) const {
        for (const auto& b : game_->board)
            if (b->tag() == board::tagOf(col, row)) return b.get();
        return nullptr;
    }

    // Rows, columns and tags of every block agree.
    void expectSettled() const {
        for (const auto& b : game_->board) {
            EXPECT_EQ(b->tag(), board::tagOf(b->getCol(), b->getRow()));
        }
    }

    // Children of the layer that effects add and remove again: everything
    // but blocks, the screen's fixed parts, lit patterns and the prompts.
    int transientCount() const {
        int n = 0;
        for (const auto& c : game_->children()) {
            if (dynamic_cast<cube*>(c.get())) continue;
            const int tag = c->tag();
            if (tag == 201 || tag == 202 || tag == 203 || (tag >= 401 && tag <= 405)) continue;
            if (c->name() == "runeLayer" || c->name() == "lose_light" || c->name().starts_with("item")) continue;
            if (c->zOrder() == 1 && c->kind() == std::string("skeleton")) continue;  // the item icons
            ++n;
        }
        return n;
    }

    std::string path_;
    std::unique_ptr<eng::KeyValueStore> store_;
    eng::RefPtr<eng::Scene> scene_;
    eng::RefPtr<Game> game_;
    start* root_ = nullptr;
};

// Ten rows of empty cells.
inline std::vector<std::string> emptyRows() { return std::vector<std::string>(10, ".........."); }
