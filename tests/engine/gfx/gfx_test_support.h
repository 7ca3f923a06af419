#pragma once
// Shared set-up for the graphics tests: the fixture folder as the asset root,
// empty caches, and a scratch folder for files a test writes itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets.h"
#include "engine/bitmap_font.h"
#include "engine/log.h"
#include "engine/render_list.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace gfxtest {

// Hand-made ".mpix" pictures: the header, then runs opened by these codes.
namespace mpix {
using Bytes = std::vector<uint8_t>;

inline Bytes header(uint32_t w, uint32_t h) {
    Bytes b = {'M', 'P', 'I', 'X', 1, 0, 0, 0};
    for (uint32_t v : {w, h})
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

inline Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint8_t kLit = 0x00, kRep = 0x40, kAbove = 0x80, kDelta = 0xC0;
}  // namespace mpix

// An n x n picture whose every texel differs from its neighbours in each
// channel, alpha included, so a texel read from the wrong place shows.
inline eng::RefPtr<eng::Texture> gradient(int n) {
    std::vector<uint8_t> px;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            px.insert(px.end(), {uint8_t(x * 251 / n), uint8_t((y * 97) % 256), uint8_t((x * y * 13) % 256),
                                 uint8_t(100 + x * 155 / n)});
    return eng::makeRef<eng::Texture>("gradient", n, n, px);
}

// n x n texels: a border `edge` texels wide that fades out, inside it
// opaque texels of changing colours.
inline eng::RefPtr<eng::Texture> framed(int n, int edge) {
    std::vector<uint8_t> px;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int d = std::min({x, y, n - 1 - x, n - 1 - y});
            const uint8_t a = d >= edge ? 255 : uint8_t(d * 200 / edge);
            px.insert(px.end(), {uint8_t(std::min<int>(a, x * 9 % 256)), uint8_t(std::min<int>(a, y * 7 % 256)),
                                 uint8_t(std::min<int>(a, 40)), a});
        }
    return eng::makeRef<eng::Texture>("framed", n, n, px);
}

// A small deterministic generator: random scenes are the same on every machine.
struct Lcg {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    int in(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
    float real(float lo, float hi) { return lo + (hi - lo) * float(next() % 100000) / 100000.f; }
};

inline std::string dataDir() { return std::string(MORLO_TEST_DATA) + "/engine/gfx/data"; }

inline bool reportedContains(const std::string& needle) {
    for (const auto& l : eng::log::reported())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

inline int reportedCount(const std::string& needle) {
    int n = 0;
    for (const auto& l : eng::log::reported())
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::log::setQuiet(true);
        eng::log::clearReported();
        resetCaches();
        eng::Assets::get().setRoot(dataDir());
    }
    void TearDown() override {
        resetCaches();
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
        eng::log::setQuiet(false);
    }
    static void resetCaches() {
        eng::SpriteFrameCache::get().removeAll();
        eng::BitmapFont::clearCache();
        eng::TextureCache::get().clear();
        eng::Assets::get().clearReported();
    }
    // A fresh folder with copies of the fixtures, made the asset root.
    std::string useScratchRoot() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = (std::filesystem::temp_directory_path() /
                    ("morlo-gfx-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                     std::to_string(::getpid())))
                       .string();
        std::filesystem::remove_all(scratch_);
        std::filesystem::create_directories(scratch_);
        for (const auto& e : std::filesystem::directory_iterator(dataDir()))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), scratch_ + "/" + e.path().filename().string());
        eng::Assets::get().setRoot(scratch_);
        return scratch_;
    }
    void writeFile(const std::string& name, const std::string& content) {
        auto path = std::filesystem::path(scratch_) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string scratch_;
};

}  // namespace gfxtest
