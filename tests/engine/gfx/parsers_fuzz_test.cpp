// Deterministic mutation pass over the atlas, .fnt and PNG readers: valid
// fixtures are damaged in seeded random ways and fed through parsing,
// loading and drawing. Nothing may crash (the sanitizers watch), and every
// failure must come back as a one-line error naming the asset.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/software_renderer.h"
#include "engine/sprite.h"
#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

namespace {

// splitmix64: the same sequence on every platform and standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n ? size_t(next() % n) : 0; }

private:
    uint64_t s_;
};

// Tokens that tend to reach deeper into text parsers than random bytes do.
const std::vector<std::string> kTokens = {
    "\"", "=", "{", "}", "[", "]", ",", ":", "\n", " ", "-1", "0", "99999999999", "2147483647", "1e9",
    "null", "true", "\"x\"", "id=", "page=7", "file=\"", "lineHeight=", "\"w\": 0", "\"frames\"", "\xE7\xB4\xAB",
};

std::string mutate(const std::string& in, Rng& rng, bool text) {
    std::string s = in;
    int edits = 1 + int(rng.below(4));
    for (int e = 0; e < edits; ++e) {
        size_t pos = rng.below(s.size() + 1);
        switch (rng.below(text ? 7 : 5)) {
            case 0:  // flip a bit
                if (!s.empty()) s[rng.below(s.size())] ^= char(1u << rng.below(8));
                break;
            case 1:  // random byte
                if (!s.empty()) s[rng.below(s.size())] = char(rng.below(256));
                break;
            case 2:  // truncate
                s.resize(rng.below(s.size() + 1));
                break;
            case 3: {  // delete a run
                size_t len = rng.below(16) + 1;
                if (pos < s.size()) s.erase(pos, len);
                break;
            }
            case 4: {  // insert random bytes
                size_t len = rng.below(8) + 1;
                std::string ins;
                for (size_t i = 0; i < len; ++i) ins += char(rng.below(256));
                s.insert(pos, ins);
                break;
            }
            case 5:  // insert a token
                s.insert(pos, kTokens[rng.below(kTokens.size())]);
                break;
            default: {  // duplicate a chunk
                if (s.empty()) break;
                size_t from = rng.below(s.size());
                size_t len = std::min(s.size() - from, rng.below(40) + 1);
                s.insert(pos, s.substr(from, len));
                break;
            }
        }
    }
    return s;
}

void expectCleanError(const std::string& error, const std::string& name) {
    EXPECT_EQ(error.rfind("asset " + name, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

constexpr int kRounds = 3000;
constexpr int kPngRounds = 2000;  // per fixture image

}  // namespace

class ParsersFuzzTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        useScratchRoot();
    }
    void forget() {
        log::clearReported();
        Assets::get().clearReported();
    }
};

TEST_F(ParsersFuzzTest, AtlasSurvivesMutations) {
    const std::string seed = Assets::get().readText("atlas.plist").value;
    ASSERT_FALSE(seed.empty());
    Rng rng(0xA71A5);
    int accepted = 0;
    for (int i = 0; i < kRounds; ++i) {
        std::string text = mutate(seed, rng, true);
        auto parsed = parseAtlas(text, "fuzz.plist");
        if (!parsed.ok()) {
            expectCleanError(parsed.error, "fuzz.plist");
        } else {
            // Accepted text goes the whole way: texture, bounds, sprites, pixels.
            writeFile("fuzz.plist", text);
            auto atlas = loadAtlas("fuzz.plist");
            if (atlas.ok()) {
                ++accepted;
                RenderList list;
                for (const auto& [name, frame] : atlas.value.frames) {
                    auto s = Sprite::createWithFrame(frame);
                    s->collectQuads(list, Affine{3, 0, 0, 3, 5, 5}, 255);
                }
                Image img(24, 24);
                rasterize(list, img);
            }
        }
        if (i % 200 == 0) forget();
    }
    EXPECT_GT(accepted, 0);  // the mutations must not all be rejected at the door
}

TEST_F(ParsersFuzzTest, BitmapFontSurvivesMutations) {
    const std::string seed = Assets::get().readText("font.fnt").value;
    ASSERT_FALSE(seed.empty());
    Rng rng(0xF0F7);
    int accepted = 0;
    for (int i = 0; i < kRounds; ++i) {
        std::string text = mutate(seed, rng, true);
        auto parsed = parseFnt(text, "fuzz.fnt");
        if (!parsed.ok()) {
            expectCleanError(parsed.error, "fuzz.fnt");
        } else {
            writeFile("fuzz.fnt", text);
            BitmapFont::clearCache();
            auto font = BitmapFont::load("fuzz.fnt");
            if (font.ok()) {
                ++accepted;
                auto label = Label::create("AB1 A\nB\xE7\xB4\xAB?", "fuzz.fnt");
                RenderList list;
                label->collectQuads(list, Affine{}, 200);
                Image img(32, 32);
                rasterize(list, img);
            }
        }
        if (i % 200 == 0) forget();
    }
    EXPECT_GT(accepted, 0);
}

TEST_F(ParsersFuzzTest, PngDecoderSurvivesMutations) {
    for (const char* file : {"atlas.png", "rgb.png", "font.png"}) {
        auto bytes = Assets::get().readBytes(file).value;
        ASSERT_FALSE(bytes.empty());
        const std::string seed(bytes.begin(), bytes.end());
        Rng rng(0x9E6 + seed.size());
        for (int i = 0; i < kPngRounds; ++i) {
            std::string m = mutate(seed, rng, false);
            std::vector<uint8_t> data(m.begin(), m.end());
            auto r = decodePng(data, "fuzz.png");
            if (r.ok()) {
                ASSERT_TRUE(r.value);
                EXPECT_EQ(r.value->pixels().size(), size_t(r.value->width()) * size_t(r.value->height()) * 4);
            } else {
                expectCleanError(r.error, "fuzz.png");
            }
            if (i % 200 == 0) forget();
        }
    }
}

// Inputs the libFuzzer target once tripped on (undefined behaviour, a 2 GB
// allocation); kept so the fixes stay in place.
TEST_F(ParsersFuzzTest, EarlierFuzzerFindingsAreRejectedCleanly) {
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(gfxtest::dataDir() + "/regress")) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto r = decodePng(bytes, "fuzz.png");
        EXPECT_FALSE(r.ok()) << e.path();
        expectCleanError(r.error, "fuzz.png");
        ++seen;
    }
    EXPECT_GE(seen, 2);
}
