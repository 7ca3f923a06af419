// The fast rasterizer against the plain one: many small scenes of turned,
// stretched, flipped and clamped quads (and some of other shapes: skewed,
// bow-ties, corners doubled or far away) over textures with transparent runs,
// colour without alpha and channels brighter than their alpha, and over
// coverage-only textures; tinted and plain, normal and additive, bilinear
// and nearest, whole and clipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/quads.h"
#include "engine/software_renderer.h"
#include "gfx_test_support.h"
#include "reference_raster.h"

namespace {

using namespace eng;

using gfxtest::Lcg;

RefPtr<Texture> texture(const std::string& name, int w, int h, Lcg& rng) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int kind = rng.in(0, 9);
            uint8_t r = 0, g = 0, b = 0, a = 0;
            if (kind <= 3) {
                // transparent: the runs around an effect
            } else if (kind <= 5) {
                a = 255, r = uint8_t(rng.in(0, 255)), g = uint8_t(rng.in(0, 255)), b = uint8_t(rng.in(0, 255));
            } else if (kind <= 7) {
                a = uint8_t(rng.in(1, 254));
                r = uint8_t(rng.in(0, a)), g = uint8_t(rng.in(0, a)), b = uint8_t(rng.in(0, a));
            } else if (kind == 8) {
                r = uint8_t(rng.in(1, 255)), g = uint8_t(rng.in(0, 255));  // light with no coverage
            } else {
                // brighter than its alpha
                a = uint8_t(rng.in(0, 60)), r = uint8_t(rng.in(100, 255)), b = uint8_t(rng.in(0, 255));
            }
            // Rows of one texel repeated, as flat areas are.
            if (x > 0 && y % 3 == 1) {
                const size_t prev = px.size() - 4;
                r = px[prev], g = px[prev + 1], b = px[prev + 2], a = px[prev + 3];
            }
            px.insert(px.end(), {r, g, b, a});
        }
    return makeRef<Texture>(name, w, h, px);
}

// Coverage alone, as glyph pages hold it: runs of nothing, full and partial.
RefPtr<Texture> coverage(const std::string& name, int w, int h, Lcg& rng) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) {
        const int kind = rng.in(0, 3);
        px.push_back(kind <= 1 ? 0 : kind == 2 ? 255 : uint8_t(rng.in(1, 254)));
    }
    return makeRef<Texture>(name, w, h, px, PixelFormat::A8);
}

// Draws `list` over an image of `under` with the plain rasterizer and with
// both builds of the fast one, which must leave every pixel alike.
void expectBuildsMatchReference(const RenderList& list, const RasterOptions& opt, int w, int h, Color4 under) {
    Image plain(w, h, under);
    reference::draw(list, plain, opt);
    for (auto vectors : {SoftwareRenderer::Vectors::Widest, SoftwareRenderer::Vectors::Portable}) {
        SCOPED_TRACE(vectors == SoftwareRenderer::Vectors::Widest ? "widest vectors" : "portable vectors");
        Image fast(w, h, under);
        SoftwareRenderer(vectors).draw(list, fast, opt);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(fast.at(x, y), plain.at(x, y)) << "pixel " << x << "," << y;
    }
}

TEST(RendererMatchesReference, RandomScenes) {
    constexpr int kW = 97, kH = 71;
    Lcg rng{12345};
    std::vector<RefPtr<Texture>> textures = {texture("1x1", 1, 1, rng), texture("2x2", 2, 2, rng),
                                             texture("3x1", 3, 1, rng), texture("17x13", 17, 13, rng),
                                             texture("64x9", 64, 9, rng), texture("40x40", 40, 40, rng),
                                             coverage("a8 1x1", 1, 1, rng), coverage("a8 23x11", 23, 11, rng)};
    const Color4 colors[] = {{255, 255, 255, 255}, {255, 255, 255, 128}, {0, 246, 255, 255}, {255, 230, 150, 215},
                             {216, 156, 201, 3},   {10, 20, 30, 255},    {255, 255, 255, 1}};
    for (int scene = 0; scene < 300; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        RenderList list;
        for (int n = rng.in(1, 6); n > 0; --n) {
            const float w = rng.real(0.5f, 90), h = rng.real(0.5f, 60);
            const float angle = rng.in(0, 2) == 0 ? rng.real(0, 6.3f) : float(rng.in(0, 3)) * 1.5707964f;
            const float c = std::cos(angle), s = std::sin(angle);
            const Affine world{c, s, -s, c, rng.real(-20, kW + 10), rng.real(-20, kH + 10)};
            const Rect rect{{-w / 2, -h / 2}, {w, h}};
            const Color4 color = colors[rng.in(0, 6)];
            const BlendMode blend = rng.in(0, 1) ? BlendMode::Additive : BlendMode::Normal;
            if (rng.in(0, 7) == 0) {
                addColorQuad(list, world, rect, color, blend);
                continue;
            }
            Texture* tex = textures[size_t(rng.in(0, int(textures.size()) - 1))].get();
            // Mostly inside the texture, some flipped, some reaching past its edges.
            float u0 = rng.real(-0.3f, 0.6f), v0 = rng.real(-0.3f, 0.6f);
            float u1 = u0 + rng.real(0.05f, 1.0f), v1 = v0 + rng.real(0.05f, 1.0f);
            if (rng.in(0, 3) == 0) std::swap(u0, u1);
            addTextureQuad(list, world, rect, tex, u0, v0, u1, v1, color, blend);
            // Some quads of other shapes, drawn as their two triangles:
            // corners or texture coordinates moved off the parallelogram, a
            // bow-tie, a corner doubled, a corner far away.
            Quad& q = list.quads.back();
            switch (rng.in(0, 11)) {
            case 0:
                for (Vec2& c : q.corner) c.x += rng.real(-8, 8), c.y += rng.real(-8, 8);
                break;
            case 1: q.uv[2].x += rng.real(-0.3f, 0.3f); break;
            case 2: std::swap(q.corner[1], q.corner[2]); break;
            case 3: q.corner[2] = q.corner[1]; break;
            case 4: q.corner[rng.in(0, 3)].x = rng.in(0, 1) ? 3e7f : -2e6f; break;
            default: break;
            }
        }
        RasterOptions opt;
        opt.sampling = rng.in(0, 4) == 0 ? Sampling::Nearest : Sampling::Bilinear;
        if (rng.in(0, 2) == 0) opt.clip = {rng.in(-5, kW - 1), rng.in(-5, kH - 1), rng.in(0, kW), rng.in(0, kH)};
        const Color4 clear{uint8_t(rng.in(0, 255)), uint8_t(rng.in(0, 255)), uint8_t(rng.in(0, 255)), 255};
        expectBuildsMatchReference(list, opt, kW, kH, clear);
        if (HasFatalFailure()) return;
    }
}

// Edges exactly through pixel centres, where only the tie rule says which
// side a pixel is on: upright edges at half pixels, a diamond's slopes of
// one through centres, a quad's diagonal shared by its two triangles,
// slivers along a row of centres, and a quad snapping leaves just off level.
TEST(RendererMatchesReference, EdgesThroughPixelCentres) {
    constexpr int kW = 48, kH = 40;
    Lcg rng{777};
    const RefPtr<Texture> tex = texture("17x13", 17, 13, rng);
    struct Shape { Vec2 corner[4]; };
    constexpr float kSub = 1.f / 256;
    const Shape shapes[] = {
        {{{3.5f, 4.5f}, {20.5f, 4.5f}, {20.5f, 15.5f}, {3.5f, 15.5f}}},      // upright
        {{{34.5f, 2.5f}, {44.5f, 12.5f}, {34.5f, 22.5f}, {24.5f, 12.5f}}},  // diamond
        {{{5.5f, 20.5f}, {15.5f, 22.5f}, {13.5f, 37.5f}, {2.5f, 30.5f}}},   // turned, diagonal through centres
        {{{40.5f, 38.5f}, {22.5f, 38.5f}, {22.5f, 25.5f}, {40.5f, 25.5f}}}, // upright, mirrored
        // Slivers a subpixel high along a row of centres: a bow-tie, which
        // snapping leaves within a parallelogram's slack, and a parallelogram.
        {{{2.5f, 18.5f}, {30.5f, 18.5f + kSub}, {30.5f, 18.5f}, {2.5f, 18.5f + kSub}}},
        {{{2.5f, 19.5f}, {30.5f, 19.5f + kSub}, {30.5f, 19.5f + 2 * kSub}, {2.5f, 19.5f + kSub}}},
        // Within a parallelogram's slack, but its level edges tilted up a
        // subpixel: three edges go up the image.
        {{{24.5f, 4.5f}, {38.5f, 4.5f + kSub}, {38.5f, 12.5f}, {24.5f, 12.5f + kSub}}},
    };
    for (const BlendMode blend : {BlendMode::Normal, BlendMode::Additive}) {
        RenderList list;
        for (const Shape& shape : shapes) {
            Quad& q = list.quads.emplace_back();
            q.texture = tex.get();
            for (int i = 0; i < 4; ++i) q.corner[i] = shape.corner[i];
            q.uv[0] = {0, 1}, q.uv[1] = {1, 1}, q.uv[2] = {1, 0}, q.uv[3] = {0, 0};
            q.color = {255, 230, 150, 215};
            q.blend = blend;
        }
        expectBuildsMatchReference(list, {}, kW, kH, {40, 60, 80, 255});
        if (HasFatalFailure()) return;
    }
}

// Quads that share corners cover every pixel on their shared edges exactly
// once: a lattice of cells, larger than the image, drawn adding 1 to red,
// must leave every pixel at 1. Upright and turned, corners on pixel
// corners, on pixel centres and in between, and lattices moved off the
// parallelogram (each cell then two triangles, beside cells that are one).
TEST(RendererMatchesReference, QuadsSharingCornersCoverEachPixelOnce) {
    constexpr int kW = 61, kH = 47, kCells = 24;
    struct Case {
        const char* name;
        float cell, angle, dx, dy, jitter;
    } cases[] = {
        {"on pixel corners", 4, 0, 0, 0, 0},
        {"on pixel centres", 3, 0, 0.5f, 0.5f, 0},
        {"fractional", 5.37f, 0, 0.3f, 0.71f, 0},
        {"turned", 6.1f, 0.41f, 0.2f, 0.9f, 0},
        {"turned by an eighth, through centres", 4.2426407f, 0.7853982f, 0.5f, 0.5f, 0},
        {"moved off the parallelogram", 5.5f, 0.2f, 0.1f, 0.3f, 1.4f},
    };
    Lcg rng{99};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float cs = std::cos(c.angle), sn = std::sin(c.angle);
        Vec2 at[kCells + 1][kCells + 1];
        for (int i = 0; i <= kCells; ++i)
            for (int j = 0; j <= kCells; ++j) {
                const float x = (float(j) - kCells / 2) * c.cell, y = (float(i) - kCells / 2) * c.cell;
                // Every other lattice row moved: some cells skewed, some not.
                const float jx = (i % 2) ? rng.real(-c.jitter, c.jitter) : 0.f;
                at[i][j] = {kW / 2 + c.dx + x * cs - y * sn + jx, kH / 2 + c.dy + x * sn + y * cs};
            }
        RenderList list;
        for (int i = 0; i < kCells; ++i)
            for (int j = 0; j < kCells; ++j) {
                Quad& q = list.quads.emplace_back();
                q.corner[0] = at[i][j], q.corner[1] = at[i][j + 1], q.corner[2] = at[i + 1][j + 1],
                q.corner[3] = at[i + 1][j];
                q.color = {1, 0, 0, 255};
                q.blend = BlendMode::Additive;
            }
        Image plain(kW, kH, {0, 0, 0, 255});
        reference::draw(list, plain, {});
        for (auto vectors : {SoftwareRenderer::Vectors::Widest, SoftwareRenderer::Vectors::Portable}) {
            Image fast(kW, kH, {0, 0, 0, 255});
            SoftwareRenderer(vectors).draw(list, fast, {});
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    ASSERT_EQ(fast.at(x, y).r, 1) << "pixel " << x << "," << y;
                    ASSERT_EQ(plain.at(x, y).r, 1) << "reference, pixel " << x << "," << y;
                }
        }
    }
}

// Level quads magnified down the screen, whose rows share the texture rows
// they read: at several scales, flipped, reaching past the texture's edges,
// over textures narrower than a vector's window, opaque, coverage-only;
// clipped through the quad; one whose outline is slanted while its map is
// level (rows start at other columns); one wider than the rows kept.
// A level quad: its corners in the image, clockwise from the top left, and
// its texture positions at the top left and bottom right corners.
struct LevelCase {
    const char* name;
    int texture, width, height;
    Vec2 corner[4];
    float u0, v0, u1, v1;
};

// Each case drawn with several tints, both blends and several clips, by
// both builds of the fast rasterizer, against the plain one.
void expectLevelQuadsMatch(const std::vector<RefPtr<Texture>>& textures, const std::vector<LevelCase>& cases) {
    const Color4 colors[] = {{255, 255, 255, 255}, {255, 230, 150, 215}, {255, 255, 255, 128}, {10, 200, 30, 255}};
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // None, through the quad, within the slanted one's rows, a right half, a strip past the rows kept.
        const PixelRect clips[] = {{}, {12, 7, 9, 30}, {45, 20, 20, 40}, {c.width / 2, 0, c.width, c.height},
                                   {1020, 5, 40, 20}};
        for (const BlendMode blend : {BlendMode::Normal, BlendMode::Additive})
            for (const Color4 color : colors)
                for (const PixelRect& clip : clips) {
                    RenderList list;
                    Quad& q = list.quads.emplace_back();
                    q.texture = textures[size_t(c.texture)].get();
                    for (int i = 0; i < 4; ++i) q.corner[i] = {c.corner[i].x, float(c.height) - c.corner[i].y};
                    q.uv[0] = {c.u0, c.v0}, q.uv[1] = {c.u1, c.v0}, q.uv[2] = {c.u1, c.v1}, q.uv[3] = {c.u0, c.v1};
                    if (c.corner[3].x != c.corner[0].x)  // the slanted outline
                        q.uv[1].x = c.u1 * 2 / 3, q.uv[3].x = c.u1 / 3;
                    q.color = color;
                    q.blend = blend;
                    RasterOptions opt;
                    opt.clip = clip;
                    expectBuildsMatchReference(list, opt, c.width, c.height, {40, 60, 80, 255});
                    if (::testing::Test::HasFatalFailure()) return;
                }
    }
}

RefPtr<Texture> opaqueTexture(const std::string& name, int w, int h, Lcg& rng) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {uint8_t(rng.in(0, 255)), uint8_t(rng.in(0, 255)), uint8_t(rng.in(0, 255)), 255});
    return makeRef<Texture>(name, w, h, px);
}

// Opaque but for every eleventh column, translucent.
RefPtr<Texture> mostlyOpaqueTexture(const std::string& name, int w, int h, Lcg& rng) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) {
        const uint8_t a = i % w % 11 == 5 ? 128 : 255;
        px.insert(px.end(), {uint8_t(rng.in(0, a)), uint8_t(rng.in(0, a)), uint8_t(rng.in(0, a)), a});
    }
    return makeRef<Texture>(name, w, h, px);
}

TEST(RendererMatchesReference, MagnifiedLevelQuads) {
    Lcg rng{4242};
    const std::vector<RefPtr<Texture>> textures = {texture("17x13", 17, 13, rng), texture("40x40", 40, 40, rng),
                                                   texture("64x9", 64, 9, rng),   texture("5x4", 5, 4, rng),
                                                   opaqueTexture("opaque 30x20", 30, 20, rng),
                                                   coverage("a8 23x11", 23, 11, rng)};
    expectLevelQuadsMatch(
        textures,
        {
            {"2x", 0, 120, 90, {{10.3f, 5.6f}, {44.3f, 5.6f}, {44.3f, 31.6f}, {10.3f, 31.6f}}, 0, 0, 1, 1},
            {"4.2x, part of the texture", 1, 120, 90, {{3, 2}, {45, 2}, {45, 86}, {3, 86}}, 0.1f, 0.3f, 0.35f, 0.8f},
            {"2.2x, flipped down", 4, 120, 90, {{50.5f, 10.5f}, {116.5f, 10.5f}, {116.5f, 54.5f}, {50.5f, 54.5f}}, 0,
             1, 1, 0},
            {"flipped across", 4, 120, 90, {{7.2f, 40.9f}, {70.2f, 40.9f}, {70.2f, 88.1f}, {7.2f, 88.1f}}, 1, 0, 0, 1},
            {"past the texture's edges", 0, 120, 90, {{-6, -4}, {100, -4}, {100, 80}, {-6, 80}}, -0.2f, -0.3f, 1.2f,
             1.1f},
            {"magnified down, minified across", 2, 120, 90, {{20, 3}, {50, 3}, {50, 83}, {20, 83}}, 0, 0, 1, 1},
            {"barely magnified", 1, 120, 90, {{1.5f, 1.5f}, {43.5f, 1.5f}, {43.5f, 43.5f}, {1.5f, 43.5f}}, 0, 0, 1, 1},
            {"under eight texels across", 3, 120, 90, {{30, 20}, {90, 20}, {90, 70}, {30, 70}}, 0, 0, 1, 1},
            {"coverage only", 5, 120, 90, {{4.7f, 9.1f}, {97.3f, 9.1f}, {97.3f, 77.8f}, {4.7f, 77.8f}}, 0, 0, 1, 1},
            // Each row starts at another column, the texture moving across with
            // the column alone, by a step that is no whole 1/65536 texel: a level
            // map whose rows' first positions round differently.
            {"slanted outline, level map", 4, 120, 90, {{10, 10}, {70, 10}, {100, 70}, {40, 70}}, 0, 0, 39.75f / 30, 1},
            {"wider than the rows kept", 2, 1300, 40, {{3.5f, 2}, {1290.5f, 2}, {1290.5f, 38}, {3.5f, 38}}, 0, 0, 1, 1},
        });
}

// Steps of 6/7 to two texels a pixel, across or down: a picture drawn near
// its stored size, or somewhat smaller.
TEST(RendererMatchesReference, LevelQuadsNearTheirSize) {
    Lcg rng{777};
    const std::vector<RefPtr<Texture>> textures = {
        texture("83x61", 83, 61, rng), opaqueTexture("opaque 96x70", 96, 70, rng), texture("16x40", 16, 40, rng),
        texture("15x30", 15, 30, rng), texture("62x55", 62, 55, rng), mostlyOpaqueTexture("mostly opaque 70x50", 70, 50, rng)};
    expectLevelQuadsMatch(
        textures,
        {
            {"1.015 texel a pixel", 0, 120, 90, {{3.3f, 2.6f}, {85.1f, 2.6f}, {85.1f, 62.7f}, {3.3f, 62.7f}}, 0, 0, 1,
             1},
            {"opaque, 1.015", 1, 120, 90, {{-0.4f, 1.2f}, {94.2f, 1.2f}, {94.2f, 70.2f}, {-0.4f, 70.2f}}, 0, 0, 1, 1},
            {"opaque, at its size, half a pixel off", 1, 120, 90, {{10.5f, 10.5f}, {106.5f, 10.5f}, {106.5f, 80.5f},
                                                                   {10.5f, 80.5f}}, 0, 0, 1, 1},
            {"1.27, part of the texture", 4, 120, 90, {{20, 5}, {69, 5}, {69, 49}, {20, 49}}, 0, 0.1f, 1, 1},
            {"just under two", 0, 120, 90, {{5.5f, 3}, {47.5f, 3}, {47.5f, 34}, {5.5f, 34}}, 0, 0, 1, 1},
            {"6/7", 4, 120, 90, {{1, 1}, {73.33333f, 1}, {73.33333f, 65.1667f}, {1, 65.1667f}}, 0, 0, 1, 1},
            {"flipped across and down", 0, 120, 90, {{7.7f, 6.2f}, {97.9f, 6.2f}, {97.9f, 73.9f}, {7.7f, 73.9f}}, 1, 1,
             0, 0},
            {"past the texture's edges", 0, 120, 90, {{-3, -2}, {110, -2}, {110, 88}, {-3, 88}}, -0.15f, -0.2f, 1.2f,
             1.25f},
            {"minified down, magnified across", 0, 120, 90, {{2, 4}, {118, 4}, {118, 40}, {2, 40}}, 0, 0, 1, 1},
            {"minified across, magnified down", 0, 120, 90, {{30, 2}, {80, 2}, {80, 88}, {30, 88}}, 0, 0, 1, 0.9f},
            {"sixteen texels across", 2, 120, 90, {{40.2f, 3}, {51.4f, 3}, {51.4f, 31}, {40.2f, 31}}, 0, 0, 1, 1},
            {"fifteen texels across", 3, 120, 90, {{40.2f, 3}, {50.9f, 3}, {50.9f, 24}, {40.2f, 24}}, 0, 0, 1, 1},
            // Runs of opaque texels broken by a translucent one: a block of
            // pixels whose texels are opaque but whose windows are not.
            {"mostly opaque, 1.2", 5, 120, 90, {{4.2f, 3.1f}, {62.5f, 3.1f}, {62.5f, 44.8f}, {4.2f, 44.8f}}, 0, 0, 1, 1},
            {"mostly opaque, 0.9", 5, 120, 90, {{4.2f, 3.1f}, {82.0f, 3.1f}, {82.0f, 58.6f}, {4.2f, 58.6f}}, 0, 0, 1, 1},
            // Rows too far apart to share their blends across.
            {"minified down past two", 0, 120, 90, {{4, 3}, {79.5f, 3}, {79.5f, 28}, {4, 28}}, 0, 0, 1, 1},
            {"mostly opaque, minified down past two", 5, 120, 90, {{4.2f, 3.1f}, {62.5f, 3.1f}, {62.5f, 23.1f},
                                                                   {4.2f, 23.1f}}, 0, 0, 1, 1},
            {"past the texture's edges, minified down past two", 0, 120, 90, {{-3, -2}, {110, -2}, {110, 30},
                                                                              {-3, 30}}, -0.15f, -0.2f, 1.2f, 1.25f},
            {"wider than the rows kept", 0, 1300, 40, {{3.5f, 2}, {1290.5f, 2}, {1290.5f, 38}, {3.5f, 38}}, 0.1f, 0,
             0.9f, 0.8f},
        });
}

// Small turned quads, as particles are, and level ones the level spans do
// not take (minified by two texels a pixel or more, as dots are, or over
// textures under eight texels wide): minified and magnified, reaching
// past every edge of the texture (positions clamped to its last texel and
// row), flipped, over textures two texels high, a few pixels across, on
// the image's last columns, and with texture positions or steps beyond
// what vector lanes hold; at several angles, tinted and plain, both blends,
// whole and clipped through the quad. Small pictures are read from their
// texels' neighbour blocks, larger ones (past 64 x 64 texels) in pairs.
TEST(RendererMatchesReference, SmallTurnedQuads) {
    constexpr int kW = 64, kH = 48;
    Lcg rng{777};
    const RefPtr<Texture> textures[] = {texture("19x19", 19, 19, rng), texture("5x4", 5, 4, rng),
                                        texture("7x2", 7, 2, rng), texture("8x8", 8, 8, rng),
                                        texture("80x60", 80, 60, rng)};
    struct Case {
        const char* name;
        int texture;
        float side, x, y;  // pixels: the square's side and centre
        float u0, v0, u1, v1;
    } cases[] = {
        {"minified, the whole texture", 0, 11, 30, 24, 0, 0, 1, 1},
        {"magnified, some rows of 32 pixels or more", 1, 28, 32, 24, 0, 0, 1, 1},
        {"past every edge of the texture", 0, 16, 25, 20, -0.4f, -0.3f, 1.5f, 1.4f},
        {"two texels high", 2, 14, 30, 22, -0.1f, -0.2f, 1.1f, 1.2f},
        {"flipped both ways", 0, 13, 20, 30, 1, 1, 0, 0},
        {"a few pixels across", 3, 3.5f, 40.3f, 10.6f, 0, 0, 1, 1},
        {"a dot, over four texels a pixel", 0, 4.2f, 20.4f, 33.7f, 0, 0, 1, 1},
        {"on the image's last columns", 0, 12, kW - 2.5f, 30, 0, 0, 1, 1},
        {"positions beyond the lanes", 0, 10, 30, 24, 3e4f, -2e4f, 3e4f + 1, -2e4f + 1},
        {"steps beyond the lanes", 3, 10, 30, 24, 0, 0, 4000, 3000},
        {"too big for neighbour blocks", 4, 15, 30, 24, 0.2f, -0.1f, 0.5f, 1.05f},
        {"too big for neighbour blocks, its last column and row", 4, 15, 30, 24, 0.8f, 0.7f, 1.2f, 1.3f},
    };
    const Color4 colors[] = {{255, 255, 255, 255}, {186, 217, 252, 207}, {255, 255, 255, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const float angle : {0.0f, 0.3f, 0.7853982f, 1.5707964f, 2.2f, 4.0f})
            for (const BlendMode blend : {BlendMode::Normal, BlendMode::Additive})
                for (const Color4 color : colors)
                    for (const PixelRect& clip : {PixelRect{}, PixelRect{int(c.x) - 2, int(c.y) - 3, 5, 7}}) {
                        const float cs = std::cos(angle), sn = std::sin(angle);
                        const Affine world{cs, sn, -sn, cs, c.x, float(kH) - c.y};
                        RenderList list;
                        addTextureQuad(list, world, Rect{{-c.side / 2, -c.side / 2}, {c.side, c.side}},
                                       textures[c.texture].get(), c.u0, c.v0, c.u1, c.v1, color, blend);
                        RasterOptions opt;
                        opt.clip = clip;
                        SCOPED_TRACE(::testing::Message() << "angle " << angle);
                        expectBuildsMatchReference(list, opt, kW, kH, {40, 60, 80, 255});
                        if (HasFatalFailure()) return;
                    }
    }
}

// Turned quads whose rows are long, drawn in blocks of eight: inside the
// texture (no position clamped) and reaching past its edges; turned a
// little, by an eighth and past a half turn (positions falling along the
// row); magnified, near 1:1 and minified; a quarter turn at 1:1 whose
// pixel centres land on texel centres, up to the last column and row; a
// glow mostly transparent at its corners; cut by the image's edge and by
// a clip, so rows of every length end in a part block; opaque but for a
// few texels.
TEST(RendererMatchesReference, LongTurnedSpans) {
    constexpr int kW = 150, kH = 110;
    Lcg rng{2718};
    // Transparent but for a disc, whose light fades out, with some texels
    // of light without coverage: added, they must change nothing.
    std::vector<uint8_t> disc;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const float r = std::hypot(float(x) - 23.5f, float(y) - 23.5f) / 20;
            const uint8_t a = r >= 1 ? 0 : uint8_t(255 * (1 - r));
            const bool dark = rng.in(0, 15) == 0;
            disc.insert(disc.end(), {uint8_t(dark ? 90 : a), uint8_t(a * 3 / 4), uint8_t(a / 2), uint8_t(dark ? 0 : a)});
        }
    // Opaque but for a fading frame and a few texels seen through.
    std::vector<uint8_t> pinholes;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const int edge = std::min({x, y, 39 - x, 39 - y});
            const uint8_t a = edge < 4 ? uint8_t(edge * 60) : (x * 7 + y * 3) % 23 == 0 ? 180 : 255;
            pinholes.insert(pinholes.end(), {uint8_t(rng.in(0, a)), uint8_t(rng.in(0, a)), uint8_t(rng.in(0, a)), a});
        }
    const RefPtr<Texture> textures[] = {texture("70x60", 70, 60, rng), texture("40x40", 40, 40, rng),
                                        makeRef<Texture>("disc", 48, 48, disc),
                                        makeRef<Texture>("pinholes", 40, 40, pinholes)};
    struct Case {
        const char* name;
        int texture;
        float angle, x, y, width, height;  // turned about its centre, in the image
        float u0, v0, u1, v1;
    } cases[] = {
        {"by an eighth, near 1:1, inside", 0, 0.87f, 70, 55, 64, 52, 0.04f, 0.05f, 0.95f, 0.93f},
        {"a little, magnified 3x, inside", 1, 0.12f, 75, 50, 130, 70, 0.2f, 0.1f, 0.75f, 0.7f},
        {"past a half turn, minified, inside", 0, 3.6f, 72, 58, 46, 40, 0.02f, 0.03f, 0.97f, 0.98f},
        {"past its edges", 1, 0.5f, 75, 55, 120, 90, -0.3f, -0.2f, 1.25f, 1.3f},
        {"flipped, past its edges", 0, 5.1f, 70, 50, 95, 80, 1.2f, -0.1f, -0.15f, 1.05f},
        {"cut by the image's edges", 1, 0.7f, 8, 100, 110, 90, 0.05f, 0.05f, 0.95f, 0.95f},
        {"a glow", 2, 0.9f, 75, 55, 100, 100, 0.0f, 0.0f, 1.0f, 1.0f},
        {"opaque but for a few texels", 3, 2.3f, 70, 60, 90, 70, -0.1f, 0.0f, 1.0f, 1.1f},
        {"opaque but for a few texels, inside", 3, 0.6f, 75, 55, 90, 70, 0.15f, 0.1f, 0.85f, 0.9f},
    };
    const Color4 colors[] = {{255, 255, 255, 255}, {255, 230, 150, 171}, {255, 255, 255, 128}, {10, 200, 30, 255}};
    const PixelRect clips[] = {{}, {23, 17, 61, 50}};
    auto compare = [&](const RenderList& list, const RasterOptions& opt) {
        expectBuildsMatchReference(list, opt, kW, kH, {40, 60, 80, 255});
    };
    for (const Case& c : cases)
        for (const BlendMode blend : {BlendMode::Normal, BlendMode::Additive})
            for (const Color4 color : colors)
                for (const PixelRect& clip : clips) {
                    SCOPED_TRACE(c.name);
                    RenderList list;
                    const float cs = std::cos(c.angle), sn = std::sin(c.angle);
                    const Affine world{cs, sn, -sn, cs, c.x, float(kH) - c.y};
                    addTextureQuad(list, world, Rect{{-c.width / 2, -c.height / 2}, {c.width, c.height}},
                                   textures[c.texture].get(), c.u0, c.v0, c.u1, c.v1, color, blend);
                    RasterOptions opt;
                    opt.clip = clip;
                    compare(list, opt);
                }
    // A quarter turn at 1:1 on whole pixels: along a row only the position
    // down the texture moves, and pixel centres land on texel centres, the
    // last column's and the last row's among them; rows of 60 pixels, and
    // of 56 (whole blocks) from the fifth texture row, whose last pixel is
    // the texture's last row.
    for (const float from : {0.f, 4.f / 60})
        for (const BlendMode blend : {BlendMode::Normal, BlendMode::Additive})
            for (const Color4 color : colors) {
                SCOPED_TRACE("a quarter turn, on texel centres");
                const float right = 20 + 60 * (1 - from);
                RenderList list;
                Quad& q = list.quads.emplace_back();
                q.texture = textures[0].get();
                q.corner[0] = {20, 90}, q.corner[1] = {right, 90}, q.corner[2] = {right, 20}, q.corner[3] = {20, 20};
                q.uv[0] = {0, from}, q.uv[1] = {0, 1}, q.uv[2] = {1, 1}, q.uv[3] = {1, from};
                q.color = color;
                q.blend = blend;
                compare(list, {});
            }
}

}  // namespace
