/*
 * Checks particle effects from file to quads: parsing a configuration, emission over time, the
 * particles' life and motion, and the node's removal from the scene. Most tests load a small
 * fixture, put the system in the running scene, step the director by whole 1/60 s frames, then
 * read counts, flags or collected quads. Expected numbers come from the fixtures' rates, durations
 * and lives, so editing a fixture means reworking them. The parser is also called directly on
 * text, where no scene is involved.
 */
#include "engine/particle_system.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/random.h"
#include "engine/render_list.h"
#include "fx_test_env.h"

namespace {

using eng::ParticleSystem;
using eng::RefPtr;

class ParticleSystemTest : public fxtest::FxTest {
protected:
    // The system must be in the running scene before run() can advance it. The returned reference
    // also keeps the node alive after an auto-remove, which is why tests may still ask for its
    // parent() then.
    RefPtr<ParticleSystem> added(const char* file, eng::Vec2 at = {100, 100}) {
        auto ps = ParticleSystem::create(file);
        ps->setPosition(at);
        scene->addChild(ps);
        return ps;
    }
    // Collects with the transform and opacity the node itself reports, so position, scale and
    // opacity set by a test show up in the quads without a renderer.
    static eng::RenderList quadsOf(const ParticleSystem& ps) {
        eng::RenderList list;
        ps.collectQuads(list, ps.localToWorld(), ps.displayedOpacity());
        return list;
    }
    // The midpoint of two opposite corners, which stays the centre when the quad is rotated.
    static eng::Vec2 centre(const eng::Quad& q) {
        return {(q.corner[0].x + q.corner[2].x) / 2, (q.corner[0].y + q.corner[2].y) / 2};
    }
};

// The fixture holds JSON despite its file ending. Parsing needs only the text, and the name passed
// in serves the error messages.
TEST_F(ParticleSystemTest, ParsesEveryField) {
    auto text = eng::Assets::get().readText("particle/forever.plist");
    ASSERT_TRUE(text.ok());
    auto r = eng::parseParticles(text.value, "particle/forever.plist");
    ASSERT_TRUE(r.ok()) << r.error;
    const eng::ParticleConfig& c = r.value;
    EXPECT_EQ(c.texture, "particle/dot.png");
    EXPECT_EQ(c.maxParticles, 30);
    EXPECT_FLOAT_EQ(c.rate, 60);
    // -1 means endless emission, whereas a duration of 0 means emission is over.
    EXPECT_FLOAT_EQ(c.duration, -1);
    EXPECT_FLOAT_EQ(c.life[0], 0.2f);
    EXPECT_FLOAT_EQ(c.life[1], 0.6f);
    EXPECT_FLOAT_EQ(c.spin[0], -90);
    EXPECT_FLOAT_EQ(c.endSize[0], 2);  // a single number is a range of one value
    EXPECT_FLOAT_EQ(c.endSize[1], 2);
    EXPECT_EQ(c.positionVar, (eng::Vec2{10, 5}));
    EXPECT_EQ(c.gravity, (eng::Vec2{0, 0}));
    EXPECT_EQ(c.startColor, (eng::Color4{255, 255, 255, 255}));
    EXPECT_EQ(c.endColor, (eng::Color4{0, 0, 255, 128}));
    EXPECT_EQ(c.blend, eng::BlendMode::Normal);
}

// At 120/s a 1/60 s frame emits 2 particles, and the 15 frames of the duration give 30. At 0.45 s
// even the oldest is younger than 0.5 s, so the count holds. By 1.05 s the last ones, born at
// about 0.25 s, have died too.
TEST_F(ParticleSystemTest, EmitsAtItsRateForItsDurationAndLetsParticlesPlayOut) {
    auto ps = added("particle/burst.plist");  // 120/s for 0.25 s, life 0.5 s
    EXPECT_STREQ(ps->kind(), "particles");
    EXPECT_TRUE(ps->isActive());
    run(1.0 / 60);
    EXPECT_EQ(ps->particleCount(), 2u);
    run(0.25 - 1.0 / 60);
    EXPECT_EQ(ps->particleCount(), 30u);
    EXPECT_FALSE(ps->isActive());
    run(0.2);
    EXPECT_EQ(ps->particleCount(), 30u);
    EXPECT_FALSE(ps->isFinished());
    run(0.6);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_TRUE(ps->isFinished());
    EXPECT_EQ(ps->parent(), scene.get());  // stays without auto-remove
}

// Two conditions must both hold before removal. At 0.5 s emission has been over for 0.25 s, but
// the later particles live until about 0.75 s and keep the node in the scene; at 1.0 s nothing is
// left.
TEST_F(ParticleSystemTest, AutoRemovesOnlyOnceEmissionIsOverAndNothingIsAlive) {
    auto ps = added("particle/burst.plist");
    ps->setAutoRemoveOnFinish(true);
    run(0.5);
    EXPECT_EQ(ps->parent(), scene.get());
    run(0.5);
    EXPECT_EQ(ps->parent(), nullptr);
    EXPECT_TRUE(scene->children().empty());

    // An endless system never finishes by itself.
    auto forever = added("particle/forever.plist");
    forever->setAutoRemoveOnFinish(true);
    run(3.0);
    EXPECT_EQ(forever->parent(), scene.get());
}

TEST_F(ParticleSystemTest, DurationZeroStopsEmissionAndLiveParticlesFinish) {
    auto ps = added("particle/forever.plist");
    ps->setAutoRemoveOnFinish(true);
    ps->setName("colorBar");
    run(0.5);
    size_t live = ps->particleCount();
    ASSERT_GT(live, 0u);
    // Setting 0 ends emission at once but leaves the live particles alone. From here the count can
    // only fall, which the loop checks frame by frame.
    ps->setDuration(0);
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->particleCount(), live);
    size_t previous = live;
    for (int i = 0; i < 20; ++i) {
        run(1.0 / 60);
        EXPECT_LE(ps->particleCount(), previous);
        previous = ps->particleCount();
    }
    // Twenty frames are a third of a second, short of the longest life, so longer-lived particles
    // still hold the node in the scene.
    ASSERT_NE(scene->getChildByName("colorBar"), nullptr);
    run(1.0);  // longest life is 0.6 s
    EXPECT_EQ(scene->getChildByName("colorBar"), nullptr);
}

// Without the cap, 60/s times a life of up to 0.6 s could reach 36 live particles. Two seconds
// cover several lifetimes, so the limit is also checked while particles die and are replaced.
TEST_F(ParticleSystemTest, MaxParticlesCapsTheLiveCount) {
    auto ps = added("particle/forever.plist");  // 60/s, max 30, up to 0.6 s
    for (int i = 0; i < 120; ++i) {
        run(1.0 / 60);
        ASSERT_LE(ps->particleCount(), 30u);
    }
    EXPECT_GT(ps->particleCount(), 5u);
}

// Copies of both generators are taken before the effect runs. Comparing the next value of copy and
// original shows whether a stream has moved: the game stream must not, or adding an effect would
// change game results.
TEST_F(ParticleSystemTest, DrawsFromTheEffectStreamOnly) {
    eng::Random gameBefore = eng::Director::get().gameRandom();
    eng::Random effectBefore = eng::Director::get().effectRandom();
    added("particle/forever.plist");
    run(0.5);
    EXPECT_EQ(eng::Director::get().gameRandom().next64(), gameBefore.next64());
    EXPECT_NE(eng::Director::get().effectRandom().next64(), effectBefore.next64());
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameParticles) {
    auto positions = [this] {
        eng::Director::get().seed(42);
        auto ps = added("particle/forever.plist");
        run(0.3);
        std::vector<float> out;
        for (const auto& p : ps->particles()) out.insert(out.end(), {p.pos.x, p.pos.y, p.size});
        // Removed so that the second pass starts alone; a leftover system would draw from the same
        // stream and shift the numbers.
        ps->removeFromParent();
        return out;
    };
    auto first = positions();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, positions());
}

TEST_F(ParticleSystemTest, QuadsShowEachParticleWithItsSizeColourAndBlend) {
    auto ps = added("particle/burst.plist", {100, 100});
    run(1.0 / 60);
    run(1.0 / 60);
    auto list = quadsOf(*ps);
    ASSERT_EQ(list.quads.size(), 4u);
    // The oldest pair has lived one frame: moved up by about 100/60, shrunk from 20.
    const eng::Quad& q = list.quads[0];
    EXPECT_NEAR(centre(q).x, 100, 1e-3);
    // Gravity of -200 changes the speed before the move: 100 - 200/60 is about 96.67, and a
    // sixtieth of that is 1.61. Moving first would give 1.67, which the tolerance rejects.
    EXPECT_NEAR(centre(q).y, 100 + (100 - 200.0 / 60) / 60, 1e-2);
    // The size goes from 20 to 0 over 30 frames, so one frame leaves about 19.33. The corner
    // difference equals the side only because these quads are not rotated.
    EXPECT_NEAR(q.corner[2].x - q.corner[0].x, 20 - 20.0 / 30, 1e-2);
    EXPECT_EQ(q.blend, eng::BlendMode::Additive);
    ASSERT_NE(q.texture, nullptr);
    EXPECT_EQ(q.texture->name(), "particle/dot.png");
    EXPECT_EQ(q.color.r, 255);
    // One thirtieth of the way from 120 to 255 is 124.5, and alpha comes to 246.5; the tolerance
    // accepts rounding either way.
    EXPECT_NEAR(q.color.g, 120 + (255 - 120) / 30.0, 1.01);
    EXPECT_NEAR(q.color.a, 255 - 255 / 30.0, 1.01);
    // The newest pair is just born at full size.
    EXPECT_NEAR(list.quads[3].corner[2].x - list.quads[3].corner[0].x, 20, 1e-3);

    ps->setOpacity(0);
    EXPECT_TRUE(quadsOf(*ps).quads.empty());
}

// No frame runs between the first two collections, so a difference could come only from moving the
// emitter. New particles are appended, which makes back() the newest one.
TEST_F(ParticleSystemTest, EmittedParticlesStayInTheParentsSpaceWhenTheEmitterMoves) {
    auto ps = added("particle/burst.plist", {100, 100});
    run(0.05);
    auto before = quadsOf(*ps);
    ASSERT_FALSE(before.quads.empty());
    ps->setPosition(400, 300);
    auto after = quadsOf(*ps);
    ASSERT_EQ(after.quads.size(), before.quads.size());
    for (size_t i = 0; i < after.quads.size(); ++i) {
        EXPECT_NEAR(centre(after.quads[i]).x, centre(before.quads[i]).x, 1e-3);
        EXPECT_NEAR(centre(after.quads[i]).y, centre(before.quads[i]).y, 1e-3);
    }
    run(1.0 / 60);
    auto moved = quadsOf(*ps);
    EXPECT_NEAR(centre(moved.quads.back()).x, 400, 1e-3);  // new ones start at the new place
    EXPECT_NEAR(centre(moved.quads.back()).y, 300, 1e-3);

    // Scaling the emitter scales the particles' spread and size.
    ps->setScale(2);
    auto scaled = quadsOf(*ps);
    EXPECT_NEAR(scaled.quads.back().corner[2].x - scaled.quads.back().corner[0].x, 40, 1e-3);
}

// Every cleared block starts a system: its file is parsed once and shared,
// while each system keeps its own emission time.
TEST_F(ParticleSystemTest, SystemsFromOneFileShareItsParseAndKeepTheirOwnDuration) {
    auto a = added("particle/burst.plist");
    auto b = added("particle/burst.plist");
    // Comparing addresses proves that one parsed configuration is shared, not merely that two are
    // equal.
    EXPECT_EQ(&a->config(), &b->config());
    const float full = b->duration();
    a->setDuration(0);
    EXPECT_EQ(a->duration(), 0);
    EXPECT_EQ(b->duration(), full);
    EXPECT_TRUE(b->isActive());
    ParticleSystem::clearCache();
    auto c = added("particle/burst.plist");
    // The first system still uses its old configuration after the cache is cleared, so a fresh
    // parse must land at another address.
    EXPECT_NE(&c->config(), &a->config());
    EXPECT_EQ(c->duration(), full);
}

TEST_F(ParticleSystemTest, FrameParticlesUseTheFrameCache) {
    ASSERT_EQ(eng::SpriteFrameCache::get().addAtlas("particle/fx.atlas"), "");
    auto ps = added("particle/framed.plist");
    run(1.0 / 60);
    auto list = quadsOf(*ps);
    ASSERT_EQ(list.quads.size(), 5u);  // 1000/s capped at 5
    EXPECT_EQ(list.quads[0].texture, eng::SpriteFrameCache::get().find("fx/dot.png")->texture());
    // The same file now yields an inactive system, so the frame is looked up for each new system,
    // not kept with the parsed file.
    eng::SpriteFrameCache::get().removeAll();

    auto missing = ParticleSystem::create("particle/framed.plist");
    EXPECT_FALSE(missing->isActive());
    EXPECT_TRUE(reportedContains("fx/dot.png"));
}

// A failed load still returns a usable node, so callers need no null check. It counts as finished
// from the start, a reset cannot make it emit, and auto-remove still takes it out on the next
// frame.
TEST_F(ParticleSystemTest, BrokenOrMissingFilesGiveAFinishedSystem) {
    auto ps = added("particle/none.plist");
    EXPECT_TRUE(reportedContains("particle/none.plist"));
    EXPECT_FALSE(ps->isActive());
    EXPECT_TRUE(ps->isFinished());
    nlohmann::json d = nlohmann::json::object();
    ps->describe(d);
    EXPECT_EQ(d["file"], "particle/none.plist");
    ps->resetSystem();
    run(1.0 / 60);
    EXPECT_EQ(ps->particleCount(), 0u);
    ps->setAutoRemoveOnFinish(true);
    run(1.0 / 60);
    EXPECT_EQ(ps->parent(), nullptr);
}

TEST_F(ParticleSystemTest, ResetStartsEmissionAgain) {
    auto ps = added("particle/burst.plist");
    run(1.0);
    ASSERT_TRUE(ps->isFinished());
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    run(0.25);
    EXPECT_EQ(ps->particleCount(), 30u);
}

// One malformed input: a label for the failure trace, the file text, and a piece of the message
// that must appear in the error.
struct BadParticles {
    const char* what;
    const char* json;
    const char* expect;
};

// From "rate as text" on, each row has a valid format and texture, so the error has to come from
// the one bad field.
const BadParticles kBadParticles[] = {
    {"truncated", R"({"format": "morlo-particles 1", "texture": "a.png", "rate": )", "invalid JSON"},
    {"wrong format", R"({"format": "morlo-skeleton 1", "texture": "a.png"})", "\"format\" must be \"morlo-particles 1\""},
    {"no image", R"({"format": "morlo-particles 1"})", "needs exactly one of \"texture\""},
    {"both images", R"({"format": "morlo-particles 1", "texture": "a.png", "frame": "b"})", "needs exactly one of"},
    {"texture not a string", R"({"format": "morlo-particles 1", "texture": 5})", "\"texture\" must be a string"},
    {"rate as text", R"({"format": "morlo-particles 1", "texture": "a.png", "rate": "fast"})", "\"rate\" must be a number"},
    {"negative rate", R"({"format": "morlo-particles 1", "texture": "a.png", "rate": -3})", "\"rate\" must not be negative"},
    {"bad duration", R"({"format": "morlo-particles 1", "texture": "a.png", "duration": -2})", "\"duration\" must be -1"},
    {"fractional max", R"({"format": "morlo-particles 1", "texture": "a.png", "maxParticles": 2.5})", "\"maxParticles\" must be an integer"},
    {"zero max", R"({"format": "morlo-particles 1", "texture": "a.png", "maxParticles": 0})", "\"maxParticles\" must be an integer"},
    {"range of three", R"({"format": "morlo-particles 1", "texture": "a.png", "speed": [1, 2, 3]})", "\"speed\" must be a number or [min, max]"},
    {"negative life", R"({"format": "morlo-particles 1", "texture": "a.png", "life": [-1, 1]})", "\"life\" must not be negative"},
    {"gravity not a pair", R"({"format": "morlo-particles 1", "texture": "a.png", "gravity": 9})", "\"gravity\" must be [x, y]"},
    {"colour out of range", R"({"format": "morlo-particles 1", "texture": "a.png", "startColor": [0, 0, 256]})", "\"startColor\": colour must be"},
    {"unknown blend", R"({"format": "morlo-particles 1", "texture": "a.png", "blend": "screen"})", "\"blend\" must be"},
};

TEST_F(ParticleSystemTest, MalformedFilesGiveOneLineErrorsNamingTheProblem) {
    for (const auto& c : kBadParticles) {
        SCOPED_TRACE(c.what);
        auto r = eng::parseParticles(c.json, "particle/bad.plist");
        EXPECT_FALSE(r.ok());
        // Finding the text at position 0 makes this a prefix test: the message must open with the
        // asset's name.
        EXPECT_EQ(r.error.rfind("asset particle/bad.plist", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
    // The bad rate sits on the third line of the text, so the error must give 3 after the file
    // name.
    auto lined = eng::parseParticles("{\"format\": \"morlo-particles 1\",\n\"texture\": \"a.png\",\n\"rate\": \"x\"}",
                                     "particle/lined.plist");
    EXPECT_NE(lined.error.find("particle/lined.plist:3:"), std::string::npos) << lined.error;
}

TEST_F(ParticleSystemTest, IdleOnlyWhenFinishedAndStaying) {
    auto ps = added("particle/forever.plist");
    EXPECT_FALSE(ps->isIdle());
    run(0.5);
    ps->setDuration(0);
    EXPECT_FALSE(ps->isIdle());  // live particles still move
    run(1.0);                    // longest life is 0.6 s
    ASSERT_TRUE(ps->isFinished());
    EXPECT_TRUE(ps->isIdle());
    // One that removes itself has a frame's work left.
    ps->setAutoRemoveOnFinish(true);
    // Removal happens during an update, so reporting idle here could let the frame loop sleep with
    // the node still in the scene.
    EXPECT_FALSE(ps->isIdle());
}

}  // namespace
