#pragma once
// Picture decoding (PNG, and the engine's own ".mpix") and the cache of
// textures by asset name. The cache holds one reference; anything that draws
// a texture (sprites, frames, glyph pages) holds another, which is how "drop
// textures no node uses" can tell. Loading a texture reads only its size; the
// pixels are decoded when first drawn or prefetched (see Texture).
#include <cstdint>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/assets.h"
#include "engine/render_list.h"

namespace eng {

struct ImageInfo {
    int width = 0, height = 0;
};

// Decodes PNG bytes to premultiplied RGBA8. `name` only labels the texture and the error.
Result<RefPtr<Texture>> decodePng(const std::vector<uint8_t>& bytes, std::string_view name);
// The engine's own format: whether bytes start like it, its size from the
// header, and its pixels (premultiplied RGBA8, as stored).
bool isPix(const uint8_t* data, size_t size);
Result<ImageInfo> pixInfo(const uint8_t* data, size_t size, std::string_view name);
Result<std::vector<uint8_t>> decodePixPixels(const std::vector<uint8_t>& bytes, std::string_view name);
// The same pixels box-filtered down to a stored size (see BoxShrink), a row
// at a time: the full-size picture is never held whole.
Result<std::vector<uint8_t>> decodePixShrunk(const std::vector<uint8_t>& bytes, std::string_view name,
                                             int storedWidth, int storedHeight);
// Either format, told apart by its first bytes; the texture keeps the pixels.
Result<RefPtr<Texture>> decodeImage(const std::vector<uint8_t>& bytes, std::string_view name);
// The size of a picture from its first bytes (the first 64 are enough).
Result<ImageInfo> imageInfo(const uint8_t* data, size_t size, std::string_view name);

class TextureCache {
public:
    static TextureCache& get();

    // The texture for an image asset. The first call reads the picture's
    // size; its pixels are decoded on first use, and a picture whose data
    // turns out broken is reported then and draws nothing.
    // Errors are reported once (see Assets::fail) and returned.
    Result<RefPtr<Texture>> load(std::string_view name);
    // Null when the image is missing or broken (the error is reported).
    RefPtr<Texture> texture(std::string_view name) { return load(name).value; }
    // Puts a texture made in memory under a name (replacing any older one).
    void add(const std::string& name, RefPtr<Texture> texture);
    bool contains(std::string_view name) const;
    // Decodes the pixels of these textures on a loading thread, so that a
    // screen about to open finds them ready; those already decoded are
    // skipped. One batch runs at a time (a new one first waits for the last);
    // the batch holds its textures until it is done. With `threads` above 1
    // the batch is shared out over that many loading threads, the largest
    // pictures first: for a screen that waits for its pictures now (the
    // first one), where the wall clock counts more than the CPU. Whoever
    // asks for a picture being decoded waits for that one alone.
    void prefetch(std::vector<RefPtr<Texture>> textures, int threads = 1);
    // Waits for the loading threads. Anything that drops textures does it first.
    void finishPrefetch();
    bool prefetching() const;
    // A host that never draws (or draws only on request) turns prefetching
    // off: pictures then decode only when something asks for their pixels.
    void setPrefetchEnabled(bool on) { prefetchEnabled_ = on; }
    // Pictures from files are kept at the density they are drawn at (see
    // Texture::setDensity): the host says how many pixels its screen draws
    // per design point (HiDPI included). Each picture gets the lowest
    // density level that serves the screen at the largest scale the picture
    // has been drawn at (see noteDrawn). The screen's own level goes up as
    // soon as more is needed and down only once it is two levels too high,
    // so a small resize decodes nothing again. Changing a picture's density
    // drops pixels decoded at the old one (a prefetch is waited for first).
    // Until a host calls this, everything is kept at full size.
    void setPixelsPerPoint(float pixelsPerPoint);
    float density() const { return density_; }  // the screen's level
    // A frame about to be drawn at `seconds` (the host's frame clock): a
    // picture drawn larger than its stored pixels serve (an effect zoomed
    // in) is kept denser from now on, once it has been drawn at least that
    // large in every frame for kEnlargementHeldSeconds. A zoom that only
    // passes through (a pop-in) is seen in motion and keeps the density it
    // has; one that rests gets the level it rests at. One never decoded yet
    // decodes at the new density when drawn; one already shown is decoded
    // denser on the loading thread while the frames go on with what it has,
    // and swapped in by a later call. Returns how many pictures changed
    // density.
    size_t noteDrawn(const RenderList& list, double seconds);
    // Seconds from `seconds` until a noteDrawn call would raise a picture's
    // density (a hold coming due, or a denser copy being decoded to swap
    // in): a host that sleeps while its screen is still wakes by then, so a
    // picture resting enlarged does not stay soft. Infinity when nothing is due.
    double secondsUntilDensityDue(double seconds) const;
    // Calls f(const Texture&) for every cached texture.
    template <class F>
    void forEach(F f) const {
        for (const auto& [name, t] : textures_) f(*t);
    }
    bool isPrefetching(const Texture& t) const;
    // Bytes of pixels that denser copies replaced and no loading thread has
    // freed yet.
    size_t retiredBytes() const;
    // Drops every texture nothing else references; returns how many.
    size_t removeUnused();
    void remove(std::string_view name);
    void clear();
    size_t size() const { return textures_.size(); }

    ~TextureCache();

private:
    TextureCache() = default;
    std::map<std::string, RefPtr<Texture>, std::less<>> textures_;
    // The batch being decoded: the references stay on this (the main)
    // thread; the loading thread only reads the textures' pixels.
    std::vector<RefPtr<Texture>> prefetching_;
    std::vector<std::thread> loaders_;
    std::atomic<int> loadersRunning_{0};
    // Runs work(i) for every i below n on `threads` loading threads, taking
    // the next i as each is done.
    void startLoaders(size_t n, int threads, std::function<void(size_t)> work);
    bool prefetchEnabled_ = true;
    float pixelsPerPoint_ = 1;
    float density_ = 1;
    // Design points per logical texel, where a picture was drawn above 1.
    std::map<std::string, float, std::less<>> largestScale_;
    // Pictures to decode denser (with the density), and those the loading
    // thread is decoding denser now; their copies are swapped in once it is done.
    std::vector<std::pair<RefPtr<Texture>, float>> toDensify_;
    std::vector<RefPtr<Texture>> densifying_;
    size_t adopted_ = 0;  // swapped in since noteDrawn last said
    // Pixels that denser copies replaced. Giving a picture's worth of
    // memory back to the system takes a few tenths of a millisecond, too
    // much for the frame that swaps the copy in: the next loading thread
    // frees them (one is started for that when none is due).
    std::vector<std::vector<uint8_t>> retired_;
    std::vector<std::pair<const Texture*, float>> enlargedScratch_;
    // Per picture drawn enlarged in the last frame: per density step (0 =
    // full, see pictureDensityLevel), since when every frame has needed at
    // least that level; NaN where the last frame needed less.
    std::map<std::string, std::array<double, 9>, std::less<>> heldSince_;
    float densityFor(const std::string& name) const;
};

// The pictures from files that a list draws, each once, in the order first
// drawn: what to decode ahead for a frame about to be drawn.
std::vector<RefPtr<Texture>> picturesDrawn(const RenderList& list);

// Density levels 2^(-k/4), k = 0..kPictureDensitySteps: from 1 down to
// kLowestPictureDensity in quarter steps of a doubling. The atlases' padding (tools/assets) keeps
// frames from bleeding into each other down to the lowest.
constexpr float kLowestPictureDensity = 0.25f;
constexpr int kPictureDensitySteps = 8;
// A picture "NAME.mpix" may have copies already shrunk to level k beside it,
// "NAME.levelK.mpix", the same bytes as shrinking it would give (the asset
// generator makes them for the levels windows keep pictures at most). A
// decode to exactly that stored size reads the copy; without one, or with
// one of the wrong size (reported), the whole picture is shrunk.
std::string shrunkCopyName(std::string_view name, int step);
std::optional<std::vector<uint8_t>> decodeShrunkCopy(const std::string& name, ImageInfo full, int storedWidth,
                                                     int storedHeight);
// The lowest level that is at least `needed`.
float pictureDensityLevel(float needed);
// How long a picture must be drawn enlarged, without a frame between, before
// it is kept denser for it. The animations' pop-ins pass their peak within a
// few frames; a zoom held this long is one the eye rests on.
constexpr double kEnlargementHeldSeconds = 0.5;

// For a renderer that draws from the textures' own pixels (the software
// one): the decoded pixels of pictures that were drawn, but not for a while,
// go again, so what a long session has shown does not all stay decoded.
// A picture drawn again decodes anew (a few milliseconds for a big one).
// Pictures decoded ahead and not drawn yet are left alone.
class IdlePictureRelease {
public:
    // The textures one drawn frame used.
    void frameDrawn(const RenderList& list);
    // Releases the pictures drawn before the last call but not since; returns how many.
    size_t release();

private:
    std::unordered_set<uint64_t> since_, before_;
};

}  // namespace eng
