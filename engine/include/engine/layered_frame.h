#pragma once
// A kept frame for the software renderer that draws as few pixels as it can
// and still ends each frame byte for byte as clearing the frame and drawing
// the whole list would.
//
// The frame is cut into tiles, and each tile knows the quads that touch it.
// A tile whose quads are the ones it showed last is left alone. Beside the
// frame a base image keeps, for each tile, what the front of its quads drew:
// the longest run from its first quad that has stayed the same (a still
// backdrop, the board under moving effects). A tile that changed starts
// from its base and draws only the quads after that run. The base grows
// while quads keep still; when one of them changes it is drawn again from
// the clear colour, up to what is still the same.
//
// Tiles that draw the same quads side by side are drawn as one clipped
// area, so a quad as wide as the screen is not set up again for every tile.
// A frame in which no tile can keep anything (the backdrop under all of
// them moved) is drawn whole, a band of rows at a time, with none of that
// bookkeeping, and leaves the base alone: when the backdrop comes back (a
// shake that ended), each tile whose quads begin with those its base was
// drawn from starts from it again.
//
// Where a quad hides what lies under it (opaque and level, OpaqueCover),
// the quads before it and the clear fill are left out: a tile it hides
// starts from nothing, a quad it hides whole in an area is not drawn
// there, and one it hides in part is drawn around it when the pixels
// spared outweigh the rows split.
//
// Drawing clipped gives the pixels a whole drawing gives (the renderer's
// rule), so a quad drawn into the base and copied lands as it would have.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/damage.h"
#include "engine/opaque_cover.h"
#include "engine/software_renderer.h"

namespace eng {

class LayeredFrame {
public:
    static constexpr int kTileWidth = 32, kTileHeight = 32;
    // The smallest side of a block of pixels worth leaving out under a quad that hides it.
    static constexpr int kMinCover = 8;
    // What a row and a quad's setup cost the rasterizer, in pixels shaded
    // meanwhile (measured on the heavy clear's backdrop split around its blocks).
    static constexpr long kRowCost = 40, kPartCost = 100;
    // A quad narrower than this hides too few pixels of a row to pay for
    // the rows it would split in the quads under it.
    static constexpr int kMinCoverWidth = 2 * int(kRowCost);
    // Rows of a frame drawn whole that are drawn as one band, cleared and
    // drawn before the next: a phone-wide band stays in a core's own cache
    // while the quads over it read it (fewer bands set big quads up more often).
    static constexpr int kWholeBandRows = 192;

    explicit LayeredFrame(SoftwareRenderer::Vectors vectors = SoftwareRenderer::Vectors::Widest,
                          int tileWidth = kTileWidth, int tileHeight = kTileHeight);

    // Brings the frame to `list` drawn over `clear` at width x height with
    // `options` (its clip is not used: the whole frame is brought up to
    // date). Returns the areas whose pixels may have changed; a new size,
    // scale, offset, sampling or clear colour redraws all.
    const std::vector<PixelRect>& draw(const RenderList& list, int width, int height, const RasterOptions& options,
                                       Color4 clear);
    // The frame as the last draw() left it, row 0 at the top.
    const Image& image() const { return frame_; }
    // Forgets what the frame and base hold: the next draw() draws all.
    void reset();
    // Pixels inside the clipped areas the last draw() rasterised, base and
    // frame together (a quad counts in each area it was drawn in).
    long clippedPixels() const { return clippedPixels_; }

    // What a tile's record holds of a quad: everything that decides its
    // pixels, the texture by id and version (a page changed in place draws
    // differently), floats by their bits.
    struct QuadKey {
        uint64_t texture = 0, version = 0;
        uint32_t geometry[16] = {};  // corners, then texture coordinates
        uint32_t color = 0, blend = 0;
        bool operator==(const QuadKey&) const = default;
    };

private:
    struct Interval {
        uint32_t from = 0, to = 0;  // quads [from, to) of the list
    };
    // Each quad's key and pixels.
    void measure(const RenderList& list, const RasterOptions& options);
    // Per tile, the quads whose pixels touch it, in order.
    void bin(const std::vector<PixelRect>& bounds, std::vector<uint32_t>& start, std::vector<uint32_t>& quads);
    // Whether no tile keeps anything of the last frame or its base (or there is none).
    bool nothingKept() const;
    PixelRect tileRect(int tx, int ty) const;
    // Draws, for each tile, the quads of its interval that touch it, in
    // order, merging neighbours that draw the same quads; `starting`, each
    // band of rows is first brought to what its changed tiles start from.
    void drawIntervals(Image& image, const std::vector<Interval>& intervals, const RenderList& list,
                       const RasterOptions& options, bool starting = false);
    // What a changed tile of the frame starts from (dirty_).
    enum TileStart : uint8_t { Clean, FromBase, FromClear, Hidden };
    // The changed tiles of rows ty0..ty1 brought to what they start from,
    // and noted as changed areas.
    void startRows(int ty0, int ty1);
    // The quads gather_ lists, in order, clipped to `area`; each is left
    // out where a later one of them hides it.
    void drawGathered(Image& image, const PixelRect& area, const RenderList& list, const RasterOptions& options);
    // Whether drawing a quad over `parts` of `whole` instead of all of it
    // saves more pixels than the setup and rows it adds cost.
    static bool splitPays(const PixelRect& whole, const std::vector<PixelRect>& parts);
    // Whether a quad among [from, to) of the list hides all of tile t.
    bool tileHidden(size_t t, uint32_t from, uint32_t to) const;
    // Quads [from, to) of tiles tx0..tx1 x ty0..ty1, clipped to them.
    void drawClipped(Image& image, uint32_t from, uint32_t to, int tx0, int ty0, int tx1, int ty1,
                     const RenderList& list, const RasterOptions& options);

    SoftwareRenderer renderer_;
    int tileW_, tileH_;
    int width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
    RasterOptions options_;
    Color4 clear_{0, 0, 0, 255};
    std::vector<uint32_t> clearRow_;  // a row of the clear colour
    bool valid_ = false;  // the frame shows the last list and the base matches the records
    Image frame_, base_;
    // This list's quads and, per tile, the ones that touch it (offsets into
    // tileQuads_, tilesX_ * tilesY_ + 1 of them), and the same of the last list.
    std::vector<QuadKey> keys_, lastKeys_;
    std::vector<PixelRect> bounds_, lastBounds_;
    // The pixels each quad of this list hides (OpaqueCover).
    std::vector<PixelRect> hidden_;
    std::vector<uint32_t> hiders_;  // the quads that hide any
    OpaqueCover cover_;
    std::vector<uint32_t> tileStart_, tileQuads_, lastTileStart_, lastTileQuads_;
    // Whether the last list's tiles were sorted out (a frame drawn whole leaves it to the next).
    bool lastBinned_ = false;
    // Per tile: how many of the last list's quads the base holds drawn.
    // Frames drawn whole leave the base alone; then the counts are of the
    // list set aside in baseKeys_ and its tiles (baseApart_).
    std::vector<uint32_t> baseCount_;
    std::vector<QuadKey> baseKeys_;
    std::vector<uint32_t> baseTileStart_, baseTileQuads_;
    bool baseApart_ = false;
    // Whether this list's quads for tile t begin with the ones its base
    // was drawn from (set aside across frames drawn whole).
    bool baseHolds(size_t t) const;
    std::vector<PixelRect> changed_;
    // Scratch, kept to spare allocations.
    std::vector<uint32_t> newBase_, gather_, cuts_, bandQuads_, bandFill_;
    struct TileSpan {
        int x0, y0, x1, y1;  // tiles x0..x1 x y0..y1, inclusive
    };
    std::vector<TileSpan> spans_;
    std::vector<Interval> intervals_;
    std::vector<PixelRect> covers_, reach_, over_, parts_, clearParts_;
    std::vector<uint32_t> coverOf_;
    RenderList one_;
    std::vector<uint8_t> dirty_;  // per tile: unchanged (0), or what it starts from
    RenderList sub_;
    long clippedPixels_ = 0;
};

}  // namespace eng
