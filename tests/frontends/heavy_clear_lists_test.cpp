// The draw lists of the benchmark's fixture (the menu, the play screen, a
// clear that starts the triple period, then the 20-block clear with its
// explosion, particles and dots), frame by frame, against fingerprints
// recorded before the engine's per-frame work was made cheaper: the same
// quads to the bit, in the same order, and the same game at the end.
//
// To record them anew after a change that is meant to alter what is drawn,
// run from the repository's root
//   MORLO_RECORD_LISTS=tests/frontends/heavy_clear_lists.txt
//   build/test/tests/frontends/driver_tests --gtest_filter='HeavyClearLists.*'
// (one command line) and review the diff.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/render_list.h"
#include "engine/texture_cache.h"
#include "heavy_clear_fixture.h"

namespace {

using fixture::HeavyClearSession;

constexpr int kFramesAfterLastTap = 180;
constexpr const char* kRecordVariable = "MORLO_RECORD_LISTS";

// FNV-1a over the bytes fed in.
struct Fingerprint {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void number(float f) { bytes(&f, sizeof f); }
    void text(const std::string& s) { bytes(s.data(), s.size() + 1); }
};

// Every field of every quad: floats by their bits, textures by what they are
// (their address differs from run to run).
std::string listLine(const eng::RenderList& list) {
    Fingerprint f;
    for (const eng::Quad& q : list.quads) {
        if (q.texture) {
            f.text(q.texture->name());
            const int size[2] = {q.texture->width(), q.texture->height()};
            f.bytes(size, sizeof size);
        } else {
            f.text("");
        }
        for (int i = 0; i < 4; ++i) {
            f.number(q.corner[i].x);
            f.number(q.corner[i].y);
            f.number(q.uv[i].x);
            f.number(q.uv[i].y);
        }
        const uint8_t rest[5] = {q.color.r, q.color.g, q.color.b, q.color.a, uint8_t(q.blend)};
        f.bytes(rest, sizeof rest);
    }
    std::ostringstream line;
    line << list.quads.size() << ' ' << std::hex << f.h;
    return line.str();
}

class HeavyClearLists : public HeavyClearSession {};

TEST_F(HeavyClearLists, EveryFrameDrawsWhatItDrewBefore) {
    launchHeavyClear();
    ASSERT_FALSE(HasFailure());

    std::vector<std::string> lines;
    eng::RenderList list;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            session_->frames(1);
            list.clear();
            eng::collectScene(session_->scene(), list);
            eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
            lines.push_back(listLine(list));
        }
    };
    // The fixture's script, its waits run here a frame at a time.
    std::ifstream script(here() / "script.txt");
    for (std::string line; std::getline(script, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("wait ", 0) == 0) {
            frames(int(std::lround(std::stod(line.substr(5)) * 60)));
            continue;
        }
        run(line + "\n");
        if (HasFailure()) return;
    }
    frames(kFramesAfterLastTap);
    ASSERT_TRUE(dump()["game"].value("tripleScore", false)) << "the fixture no longer reaches the triple period";
    Fingerprint game;
    game.text(dump().dump());
    std::ostringstream end;
    end << "game " << std::hex << game.h;
    lines.push_back(end.str());

    const std::filesystem::path reference = std::filesystem::path(MORLO_TEST_DATA) / "heavy_clear_lists.txt";
    if (const char* record = std::getenv(kRecordVariable); record && *record) {
        std::ofstream out(record);
        for (const std::string& l : lines) out << l << '\n';
        ASSERT_TRUE(out.good()) << "could not write " << record;
        GTEST_SKIP() << "recorded " << lines.size() << " lines to " << record;
    }
    std::ifstream in(reference);
    ASSERT_TRUE(in) << "missing " << reference;
    std::vector<std::string> recorded;
    for (std::string l; std::getline(in, l);) recorded.push_back(l);
    ASSERT_EQ(recorded.size(), lines.size()) << "frames replayed differ from " << reference;
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], recorded[i]) << "line " << i + 1 << " of " << reference << " (quad count, fingerprint)";
}

}  // namespace
