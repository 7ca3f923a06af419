// Atlases shrunk to the lowest density pictures are kept at: a frame drawn
// from the shrunk texture reads no texel that any other frame's pixels went
// into, so neighbours never bleed into each other's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/render_list.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace {

namespace fs = std::filesystem;

struct Sheet {
    std::string texture;  // asset name
    std::vector<eng::AtlasDesc::Frame> frames;
};

// The glyph rectangles of a bitmap font, as frames of its page.
Sheet fontSheet(const std::string& fnt, const std::string& text) {
    Sheet s;
    std::istringstream in(text);
    std::string line;
    auto field = [](const std::string& l, const std::string& key) {
        const size_t at = l.find(" " + key + "=");
        return at == std::string::npos ? std::string() : l.substr(at + key.size() + 2, l.find(' ', at + 1) - at - key.size() - 2);
    };
    while (std::getline(in, line)) {
        if (line.rfind("page ", 0) == 0) {
            std::string file = field(line, "file");
            if (file.size() >= 2) file = file.substr(1, file.size() - 2);
            s.texture = (fs::path(fnt).parent_path() / file).generic_string();
        } else if (line.rfind("char ", 0) == 0) {
            eng::AtlasDesc::Frame f;
            f.name = "char " + field(line, "id");
            f.x = std::stoi(field(line, "x"));
            f.y = std::stoi(field(line, "y"));
            f.w = std::stoi(field(line, "width"));
            f.h = std::stoi(field(line, "height"));
            if (f.w > 0 && f.h > 0) s.frames.push_back(f);
        }
    }
    return s;
}

// Source texels [first, last] that stored texel `i` averages, for a side of
// `logical` texels kept as `stored`.
std::pair<int, int> sourceSpan(int i, int logical, int stored) {
    const int64_t first = int64_t(i) * logical / stored;
    const int64_t last = (int64_t(i + 1) * logical + stored - 1) / stored - 1;
    return {int(first), int(std::min<int64_t>(last, logical - 1))};
}

// Stored texels [first, last] that bilinear samples between logical
// positions `from` and `to` read.
std::pair<int, int> sampledSpan(int from, int to, int logical, int stored) {
    const double k = double(stored) / logical;
    const int first = int(std::floor(from * k - 0.5)), last = int(std::floor(to * k - 0.5)) + 1;
    return {std::max(first, 0), std::min(last, stored - 1)};
}

}  // namespace

TEST(AtlasDensity, NoFrameReadsItsNeighboursAtTheLowestDensity) {
    eng::Assets::get().setRoot(std::string(MORLO_SOURCE_DIR) + "/assets");
    const fs::path root = eng::Assets::get().root();
    std::vector<Sheet> sheets;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        const std::string name = fs::relative(e.path(), root).generic_string();
        if (ext != ".plist" && ext != ".atlas" && ext != ".fnt") continue;
        auto text = eng::Assets::get().readText(name);
        ASSERT_TRUE(text.ok()) << text.error;
        if (ext == ".fnt") {
            sheets.push_back(fontSheet(name, text.value));
            continue;
        }
        if (text.value.find("\"morlo-atlas 1\"") == std::string::npos) continue;  // a particle effect
        auto desc = eng::parseAtlas(text.value, name);
        ASSERT_TRUE(desc.ok()) << desc.error;
        // A sheet per page: frames on a page of their own are checked against it.
        const size_t first = sheets.size();
        for (const auto& f : desc.value.frames) {
            const std::string& texture = f.texture.empty() ? desc.value.texture : f.texture;
            auto sheet = std::find_if(sheets.begin() + long(first), sheets.end(),
                                      [&](const Sheet& s) { return s.texture == texture; });
            if (sheet == sheets.end()) sheet = sheets.insert(sheets.end(), Sheet{texture, {}});
            sheet->frames.push_back(f);
        }
    }
    ASSERT_GE(sheets.size(), 10u);

    const float d = eng::kLowestPictureDensity;
    for (const Sheet& sheet : sheets) {
        auto tex = eng::TextureCache::get().load(sheet.texture);
        ASSERT_TRUE(tex.ok()) << tex.error;
        const int W = tex.value->width(), H = tex.value->height();
        const int sw = eng::storedSide(W, d), sh = eng::storedSide(H, d);
        const std::vector<uint8_t>& px = tex.value->pixels();
        ASSERT_EQ(px.size(), size_t(W) * size_t(H) * 4) << sheet.texture;
        auto visible = [&](int x, int y) { return px[(size_t(y) * size_t(W) + size_t(x)) * 4 + 3] != 0; };
        for (const auto& f : sheet.frames) {
            const auto [sx0, sx1] = sampledSpan(f.x, f.x + f.w, W, sw);
            const auto [sy0, sy1] = sampledSpan(f.y, f.y + f.h, H, sh);
            int bleeding = 0;
            std::string where;
            for (int sy = sy0; sy <= sy1; ++sy) {
                const auto [y0, y1] = sourceSpan(sy, H, sh);
                for (int sx = sx0; sx <= sx1; ++sx) {
                    const auto [x0, x1] = sourceSpan(sx, W, sw);
                    // Wholly inside the frame: nothing foreign to find.
                    if (x0 >= f.x && x1 < f.x + f.w && y0 >= f.y && y1 < f.y + f.h) continue;
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) {
                            const bool inFrame = x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h;
                            if (!inFrame && visible(x, y) && bleeding++ == 0)
                                where = std::to_string(x) + "," + std::to_string(y);
                        }
                }
            }
            EXPECT_EQ(bleeding, 0) << sheet.texture << " frame " << f.name << " reads other frames' texels, first at "
                                   << where;
        }
        tex.value->releasePixels();
    }
}

// The pictures shipped shrunk in advance hold exactly what the engine's box
// filter makes of the whole picture at that level: a window that reads a
// copy shows what one that shrinks shows. Every picture that shrinks at the
// default window's level has its copy.
TEST(AtlasDensity, ShrunkCopiesAreTheBytesTheBoxFilterMakes) {
    eng::Assets& assets = eng::Assets::get();
    assets.setRoot(std::string(MORLO_SOURCE_DIR) + "/assets");
    constexpr int kDefaultWindowStep = 7;
    const float level = float(std::exp2(-kDefaultWindowStep / 4.0));
    int copies = 0;
    for (const auto& e : fs::recursive_directory_iterator(assets.root())) {
        const std::string name = fs::relative(e.path(), assets.root()).generic_string();
        if (e.path().extension() != ".mpix" || name.find(".level") != std::string::npos) continue;
        auto bytes = assets.readBytes(name);
        ASSERT_TRUE(bytes.ok()) << bytes.error;
        auto info = eng::pixInfo(bytes.value.data(), bytes.value.size(), name).value;
        const int w = eng::storedSide(info.width, level), h = eng::storedSide(info.height, level);
        const std::string copy = eng::shrunkCopyName(name, kDefaultWindowStep);
        if (w == info.width && h == info.height) {
            EXPECT_FALSE(assets.exists(copy)) << copy << ": the picture does not shrink at that level";
            continue;
        }
        ASSERT_TRUE(assets.exists(copy)) << copy;
        auto shrunk = eng::decodePixShrunk(bytes.value, name, w, h);
        ASSERT_TRUE(shrunk.ok()) << shrunk.error;
        auto stored = assets.readBytes(copy);
        ASSERT_TRUE(stored.ok()) << stored.error;
        auto px = eng::decodePixPixels(stored.value, copy);
        ASSERT_TRUE(px.ok()) << px.error;
        EXPECT_TRUE(px.value == shrunk.value) << copy << " differs from " << name << " shrunk to " << w << "x" << h;
        ++copies;
    }
    EXPECT_GT(copies, 0);
}
