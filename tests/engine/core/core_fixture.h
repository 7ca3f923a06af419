#pragma once
// A fresh director with a running scene, and frame helpers in 1/60 s frames.
#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"

namespace coretest {

inline constexpr double kFrame = 1.0 / 60.0;

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::reset();
        eng::log::clearReported();
        scene = eng::Scene::create();
        eng::Director::get().runWithScene(scene);
    }
    void TearDown() override {
        scene = nullptr;
        eng::Director::reset();
        eng::log::setQuiet(false);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) eng::Director::get().step(kFrame);
    }
    // A plain node added to the running scene.
    eng::RefPtr<eng::Node> addNode(eng::Vec2 pos = {}) {
        auto n = eng::Node::create();
        n->setPosition(pos);
        scene->addChild(n);
        return n;
    }

    eng::RefPtr<eng::Scene> scene;
};

}  // namespace coretest
