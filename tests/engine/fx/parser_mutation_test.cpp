// Seeded mutations of valid skeleton and particle files: every mutant must
// either parse or give a one-line error, and whatever parses must survive
// being played. Run under ASan/UBSan this is the parsers' fuzz pass.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/particle_system.h"
#include "engine/random.h"
#include "engine/render_list.h"
#include "engine/skeleton_animation.h"
#include "fx_test_env.h"

namespace {

// MORLO_FUZZ_MUTANTS raises the count for a longer pass by hand.
int mutantsPerFile() {
    const char* env = std::getenv("MORLO_FUZZ_MUTANTS");
    int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 2500;
}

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

// Values a tree mutation may put in place of another: wrong types, edge
// numbers and names that exist in the fixtures (so references still resolve
// often enough to reach the semantic checks and the runtime).
nlohmann::json treeFragment(eng::Random& rng) {
    static const nlohmann::json kValues = nlohmann::json::parse(R"([
        null, true, false, -1, 0, 1, 2, 0.25, 3.5, -0.5, 1e9, -1e7, 1e7, 100000, 255, 256, "", "root", "arm",
        "hand", "body", "fist", "swing", "stepped", "additive", "inout", [], {}, [255, 0, 0], [1, 2], [0, 0, 0, 0],
        [-5, 5], {"t": 0}, {"t": 0.5, "x": 3}, {"name": "x"}
    ])");
    return kValues[size_t(rng.intInRange(0, int(kValues.size()) - 1))];
}

// Every value in the document with where it sits, for picking one at random.
struct Place {
    nlohmann::json* parent;
    std::string key;  // in an object
    size_t index;     // in an array
};

void collect(nlohmann::json& v, std::vector<Place>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            out.push_back({&v, it.key(), 0});
            collect(it.value(), out);
        }
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) {
            out.push_back({&v, {}, i});
            collect(v[i], out);
        }
    }
}

// Structure-aware edits: the text stays valid JSON, so the mutants reach
// the format checks, cross references and playback instead of the tokenizer.
std::string mutateTree(const std::string& in, eng::Random& rng) {
    nlohmann::json doc = nlohmann::json::parse(in);
    int edits = rng.intInRange(1, 3);
    for (int e = 0; e < edits; ++e) {
        std::vector<Place> places;
        collect(doc, places);
        if (places.empty()) break;
        const Place& p = places[size_t(rng.intInRange(0, int(places.size()) - 1))];
        nlohmann::json& target = p.parent->is_object() ? (*p.parent)[p.key] : (*p.parent)[p.index];
        switch (rng.intInRange(0, 4)) {
            case 0:  // replace the value
                target = treeFragment(rng);
                break;
            case 1:  // delete it
                if (p.parent->is_object()) {
                    p.parent->erase(p.key);
                } else {
                    p.parent->erase(p.index);
                }
                break;
            case 2:  // rename an object key
                if (p.parent->is_object()) {
                    nlohmann::json moved = std::move(target);
                    p.parent->erase(p.key);
                    nlohmann::json name = treeFragment(rng);
                    (*p.parent)[name.is_string() ? name.get<std::string>() : "t"] = std::move(moved);
                }
                break;
            case 3:  // duplicate an array element
                if (p.parent->is_array()) p.parent->push_back(target);
                break;
            default: {  // swap with another value
                const Place& q = places[size_t(rng.intInRange(0, int(places.size()) - 1))];
                nlohmann::json& other = q.parent->is_object() ? (*q.parent)[q.key] : (*q.parent)[q.index];
                // A value cannot swap with its own ancestor or descendant.
                nlohmann::json a = target, b = other;
                if (&other != &target && a.dump().find(b.dump()) == std::string::npos &&
                    b.dump().find(a.dump()) == std::string::npos) {
                    target = b;
                    other = a;
                }
                break;
            }
        }
    }
    return doc.dump(rng.intInRange(0, 1) ? 1 : -1);
}

// Half byte-level, half tree-level mutants.
std::string mutant(const std::string& in, eng::Random& rng) {
    return rng.intInRange(0, 1) ? mutate(in, rng) : mutateTree(in, rng);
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
    for (int i = 0, n = mutantsPerFile(); i < n; ++i) {
        forgetReports(i);
        std::string text = mutant(valid, rng);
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
    RecordProperty("parsed", parsed);
    RecordProperty("failed", failed);
    // Both outcomes must occur, or the mutations are not exercising the parser.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

TEST_F(ParserMutationTest, ParticleMutantsParseOrFailCleanlyAndRun) {
    const std::string valid = read("particle/burst.plist");
    ASSERT_TRUE(eng::parseParticles(valid, "mutant.plist").ok());
    eng::Random rng(7);
    int parsed = 0, failed = 0;
    for (int i = 0, n = mutantsPerFile(); i < n; ++i) {
        forgetReports(i);
        std::string text = mutant(valid, rng);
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
    RecordProperty("parsed", parsed);
    RecordProperty("failed", failed);
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
