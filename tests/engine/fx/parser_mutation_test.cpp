// Seeded mutations of valid skeleton and particle files: every mutant must
// either parse or give a one-line error, and whatever parses must survive
// being played. Run under ASan/UBSan this is the parsers' fuzz pass.
#include <string>

#include <gtest/gtest.h>

#include "engine/particle_system.h"
#include "engine/random.h"
#include "engine/render_list.h"
#include "engine/skeleton_animation.h"
#include "fx_test_env.h"

namespace {

constexpr int kMutantsPerFile = 2500;

// Fragments a mutation may splice in: JSON punctuation, wrong types and
// values at the edges of what the formats accept.
const char* const kFragments[] = {
    "{", "}", "[", "]", ",", ":", "\"", "null", "true", "-1", "0", "1e9", "-1e38", "1e-30", "3.5",
    "\"\"", "[]", "{}", "\"root\"", "\"arm\"", "\"hand\"", "\"body\"", "\"t\"", "\"name\"", "\"x\"",
    "\"parent\"", "\"duration\"", "\"ease\"", "\"stepped\"", "\"color\"", "[255,255,255,255]", "[1,2]",
    "\"rate\"", "\"maxParticles\"", "100000", "\"life\"", "\\u0000", "\xff\xfe",
};

std::string mutate(const std::string& in, eng::Random& rng) {
    std::string s = in;
    int edits = rng.intInRange(1, 4);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        size_t at = size_t(rng.intInRange(0, int(s.size()) - 1));
        size_t len = size_t(rng.intInRange(1, 12));
        switch (rng.intInRange(0, 6)) {
            case 0:  // flip a byte
                s[at] = char(rng.intInRange(0, 255));
                break;
            case 1:  // delete a run
                s.erase(at, len);
                break;
            case 2:  // duplicate a run
                s.insert(at, s.substr(at, len));
                break;
            case 3:  // splice in a fragment
                s.insert(at, kFragments[rng.intInRange(0, int(std::size(kFragments)) - 1)]);
                break;
            case 4:  // replace a run with a fragment
                s.replace(at, len, kFragments[rng.intInRange(0, int(std::size(kFragments)) - 1)]);
                break;
            case 5:  // truncate
                s.resize(at);
                break;
            default: {  // swap two runs
                size_t other = size_t(rng.intInRange(0, int(s.size()) - 1));
                std::string a = s.substr(at, len);
                std::string b = s.substr(other, len);
                s.replace(at, a.size(), b);
                if (other < s.size()) s.replace(other, std::min(b.size(), s.size() - other), a);
                break;
            }
        }
    }
    return s;
}

class ParserMutationTest : public fxtest::FxTest {
protected:
    std::string read(const char* name) {
        auto text = eng::Assets::get().readText(name);
        EXPECT_TRUE(text.ok()) << text.error;
        return text.value;
    }
    static void expectCleanError(const std::string& error) {
        EXPECT_EQ(error.rfind("asset ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // Clears the report lists now and then; they keep every distinct message.
    static void forgetReports(int i) {
        if (i % 256 != 0) return;
        eng::log::clearReported();
        eng::Assets::get().clearReported();
    }
};

TEST_F(ParserMutationTest, SkeletonMutantsParseOrFailCleanlyAndPlay) {
    const std::string valid = read("skel/skeleton.json");
    const eng::Atlas atlas = fxtest::memoryAtlas();
    ASSERT_TRUE(eng::SkeletonData::parse(valid, "mutant.json", atlas).ok());
    eng::Random rng(20261223);
    int parsed = 0, failed = 0;
    for (int i = 0; i < kMutantsPerFile; ++i) {
        forgetReports(i);
        std::string text = mutate(valid, rng);
        auto r = eng::SkeletonData::parse(text, "mutant.json", atlas, 0.5f);
        if (!r.ok()) {
            ++failed;
            expectCleanError(r.error);
            if (HasFailure()) return;
            continue;
        }
        ++parsed;
        auto node = eng::SkeletonAnimation::createWithData(r.value);
        for (const auto& a : r.value->animations()) node->setAnimation(int(parsed % 3), a.name, parsed % 2 == 0);
        for (float dt : {0.0f, 0.1f, 0.7f, 5.0f}) node->update(dt);
        eng::RenderList list;
        node->collectQuads(list, {}, 255);
    }
    // Both outcomes must occur, or the mutations are not exercising the parser.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

TEST_F(ParserMutationTest, ParticleMutantsParseOrFailCleanlyAndRun) {
    const std::string valid = read("particle/burst.plist") ;
    ASSERT_TRUE(eng::parseParticles(valid, "mutant.plist").ok());
    eng::Random rng(7);
    int parsed = 0, failed = 0;
    for (int i = 0; i < kMutantsPerFile; ++i) {
        forgetReports(i);
        std::string text = mutate(valid, rng);
        auto r = eng::parseParticles(text, "mutant.plist");
        if (!r.ok()) {
            ++failed;
            expectCleanError(r.error);
            if (HasFailure()) return;
            continue;
        }
        ++parsed;
        auto ps = eng::ParticleSystem::createWithConfig(r.value, nullptr);
        scene->addChild(ps);
        for (float dt : {0.016f, 0.2f, 0.0f}) ps->update(dt);
        eng::RenderList list;
        ps->collectQuads(list, ps->localToWorld(), 255);
        ps->removeFromParent();
    }
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
