#include "engine/texture_cache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <memory>
#include <utility>

#include "engine/box_filter.h"
#include "stb_image.h"

namespace eng {

namespace {

// What a walk over the PNG chunks shows before the decoder runs.
struct PngScan {
    bool png = false;
    uint64_t rawBytes = 0;   // unfiltered image data the header asks for
    uint64_t idatBytes = 0;  // compressed image data present
    bool emptyIdat = false;
    bool truncated = false;  // a chunk claims more bytes than the file has
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

PngScan scanPng(const std::vector<uint8_t>& in) {
    static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngScan scan;
    if (in.size() < 8 || !std::equal(kSig, kSig + 8, in.begin())) return scan;
    scan.png = true;
    size_t pos = 8;
    bool sawEnd = false;
    while (pos + 12 <= in.size() && !sawEnd) {
        uint32_t len = be32(&in[pos]);
        if (len > in.size() - pos - 12) break;
        const uint8_t* type = &in[pos + 4];
        if (std::equal(type, type + 4, "IHDR") && len >= 13) {
            const uint8_t* d = &in[pos + 8];
            uint64_t w = be32(d), h = be32(d + 4);
            unsigned depth = d[8], colour = d[9];
            unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            scan.rawBytes = h * (1 + (w * channels * depth + 7) / 8);
        } else if (std::equal(type, type + 4, "IDAT")) {
            scan.idatBytes += len;
            if (len == 0) scan.emptyIdat = true;
        } else if (std::equal(type, type + 4, "IEND")) {
            sawEnd = true;
        }
        pos += 12 + size_t(len);
    }
    // Bytes after the end chunk are ignored; before it, every chunk must be whole.
    if (!sawEnd && pos != in.size()) scan.truncated = true;
    return scan;
}

// stb_image copies a zero-length first IDAT chunk from a null buffer (undefined
// behaviour, caught by UBSan). Such chunks carry no data, so drop them first.
std::vector<uint8_t> withoutEmptyIdat(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.begin(), in.begin() + 8);
    size_t pos = 8;
    while (pos + 12 <= in.size()) {
        uint32_t len = be32(&in[pos]);
        if (len > in.size() - pos - 12) break;  // broken: leave the rest for the decoder to reject
        size_t total = 12 + size_t(len);
        if (len != 0 || !std::equal(&in[pos + 4], &in[pos + 8], "IDAT"))
            out.insert(out.end(), in.begin() + long(pos), in.begin() + long(pos + total));
        pos += total;
    }
    out.insert(out.end(), in.begin() + long(pos), in.end());
    return out;
}

}  // namespace

namespace {

Result<std::vector<uint8_t>> decodePngPixels(const std::vector<uint8_t>& input, std::string_view name, int& w,
                                             int& h) {
    Result<std::vector<uint8_t>> r;
    PngScan scan = scanPng(input);
    // Deflate expands at most about 1032:1; a header asking for more than the
    // data could hold is corrupt, and refusing it avoids a huge allocation.
    // stb_image would allocate what a truncated chunk claims before noticing.
    if (scan.truncated) {
        r.error = Assets::get().fail(name, "corrupt PNG: a chunk runs past the end of the file");
        return r;
    }
    if (scan.png && scan.rawBytes > scan.idatBytes * 1100 + 4096) {
        r.error = Assets::get().fail(name, "corrupt PNG: too little image data for its size");
        return r;
    }
    std::vector<uint8_t> cleaned;
    if (scan.emptyIdat) cleaned = withoutEmptyIdat(input);
    const std::vector<uint8_t>& bytes = scan.emptyIdat ? cleaned : input;
    if (bytes.empty()) {
        r.error = Assets::get().fail(name, "empty file, not a PNG");
        return r;
    }
    if (bytes.size() > size_t(INT_MAX)) {
        r.error = Assets::get().fail(name, "file too large");
        return r;
    }
    int comp = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp)) {
        r.error = Assets::get().fail(name, std::string("not a readable PNG: ") + stbi_failure_reason());
        return r;
    }
    // Refuse sizes that could only come from a corrupt header before allocating.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        r.error = Assets::get().fail(name, "image size " + std::to_string(w) + "x" + std::to_string(h) +
                                               " out of range");
        return r;
    }
    unsigned char* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 4);
    if (!px) {
        r.error = Assets::get().fail(name, std::string("PNG decode failed: ") + stbi_failure_reason());
        return r;
    }
    std::vector<uint8_t> rgba(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    // Textures hold premultiplied colour, so that filtering never bleeds the
    // colour of transparent texels into an edge.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) rgba[i + c] = uint8_t((rgba[i + c] * a + 127) / 255);
    }
    r.value = std::move(rgba);
    return r;
}

}  // namespace

Result<RefPtr<Texture>> decodePng(const std::vector<uint8_t>& input, std::string_view name) {
    Result<RefPtr<Texture>> r;
    int w = 0, h = 0;
    auto px = decodePngPixels(input, name, w, h);
    if (!px) {
        r.error = px.error;
        return r;
    }
    r.value = makeRef<Texture>(std::string(name), w, h, std::move(px.value));
    return r;
}

// Pixels of either format, told apart by their first bytes.
static Result<std::vector<uint8_t>> decodeImagePixels(const std::vector<uint8_t>& bytes, std::string_view name, int& w,
                                               int& h) {
    if (!isPix(bytes.data(), bytes.size())) return decodePngPixels(bytes, name, w, h);
    Result<std::vector<uint8_t>> r;
    auto info = pixInfo(bytes.data(), bytes.size(), name);
    if (!info) {
        r.error = info.error;
        return r;
    }
    w = info.value.width;
    h = info.value.height;
    return decodePixPixels(bytes, name);
}

TextureCache& TextureCache::get() {
    static TextureCache instance;
    return instance;
}

Result<RefPtr<Texture>> decodeImage(const std::vector<uint8_t>& bytes, std::string_view name) {
    Result<RefPtr<Texture>> r;
    int w = 0, h = 0;
    auto px = decodeImagePixels(bytes, name, w, h);
    if (!px) {
        r.error = px.error;
        return r;
    }
    r.value = makeRef<Texture>(std::string(name), w, h, std::move(px.value));
    return r;
}

Result<ImageInfo> imageInfo(const uint8_t* data, size_t size, std::string_view name) {
    if (isPix(data, size)) return pixInfo(data, size, name);
    Result<ImageInfo> r;
    static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The header chunk comes first: length, "IHDR", width, height.
    if (size < 24 || !std::equal(kSig, kSig + 8, data) || !std::equal(data + 12, data + 16, "IHDR")) {
        r.error = Assets::get().fail(name, size == 0 ? "empty file, not a picture" : "not a PNG or MPIX picture");
        return r;
    }
    uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) {
        r.error = Assets::get().fail(name, "image size " + std::to_string(w) + "x" + std::to_string(h) +
                                               " out of range");
        return r;
    }
    r.value = {int(w), int(h)};
    return r;
}

namespace {
float stepLevel(int step);
}

std::string shrunkCopyName(std::string_view name, int step) {
    constexpr std::string_view kExtension = ".mpix";
    if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension) return {};
    return std::string(name.substr(0, name.size() - kExtension.size())) + ".level" + std::to_string(step) + ".mpix";
}

std::optional<std::vector<uint8_t>> decodeShrunkCopy(const std::string& name, ImageInfo full, int storedWidth,
                                                     int storedHeight) {
    for (int step = 1; step <= kPictureDensitySteps; ++step) {
        const float level = stepLevel(step);
        if (storedSide(full.width, level) != storedWidth || storedSide(full.height, level) != storedHeight) continue;
        const std::string copy = shrunkCopyName(name, step);
        if (copy.empty() || !Assets::get().exists(copy)) continue;
        auto bytes = Assets::get().readBytes(copy);
        if (!bytes) return std::nullopt;
        auto info = pixInfo(bytes.value.data(), bytes.value.size(), copy);
        if (!info) return std::nullopt;
        if (info.value.width != storedWidth || info.value.height != storedHeight) {
            // Shrinking the whole picture still gives the right pixels.
            Assets::get().fail(copy, "shrunk copy is " + std::to_string(info.value.width) + "x" +
                                         std::to_string(info.value.height) + ", not " + std::to_string(storedWidth) +
                                         "x" + std::to_string(storedHeight));
            return std::nullopt;
        }
        auto px = decodePixPixels(bytes.value, copy);
        if (!px) return std::nullopt;
        return std::move(px.value);
    }
    return std::nullopt;
}

Result<RefPtr<Texture>> TextureCache::load(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) return {it->second, {}};
    Result<RefPtr<Texture>> r;
    constexpr size_t kHeaderBytes = 64;
    auto head = Assets::get().readPrefix(name, kHeaderBytes);
    if (!head) {
        r.error = head.error;
        return r;
    }
    auto info = imageInfo(head.value.data(), head.value.size(), name);
    if (!info) {
        r.error = info.error;
        return r;
    }
    // Runs on whichever thread first needs the pixels; the asset reader and
    // the decoders only report through the (locked) failure log.
    std::string file(name);
    Texture::Source source = [file, info = info.value](int storedWidth, int storedHeight) {
        const bool shrink = storedWidth != info.width || storedHeight != info.height;
        if (shrink) {
            if (auto copy = decodeShrunkCopy(file, info, storedWidth, storedHeight)) return std::move(*copy);
        }
        auto bytes = Assets::get().readBytes(file);
        if (!bytes) return std::vector<uint8_t>();
        if (shrink && isPix(bytes.value.data(), bytes.value.size())) {
            auto info2 = pixInfo(bytes.value.data(), bytes.value.size(), file);
            if (info2 && (info2.value.width != info.width || info2.value.height != info.height)) {
                Assets::get().fail(file, "picture changed size since it was first read");
                return std::vector<uint8_t>();
            }
            return std::move(decodePixShrunk(bytes.value, file, storedWidth, storedHeight).value);
        }
        int w = 0, h = 0;
        auto px = decodeImagePixels(bytes.value, file, w, h);
        if (px && (w != info.width || h != info.height)) {
            Assets::get().fail(file, "picture changed size since it was first read");
            return std::vector<uint8_t>();
        }
        if (px && shrink) return boxShrink(px.value.data(), w, h, storedWidth, storedHeight);
        return std::move(px.value);
    };
    r.value = makeRef<Texture>(file, info.value.width, info.value.height, std::move(source));
    r.value->setDensity(densityFor(file));
    textures_.emplace(file, r.value);
    return r;
}

void TextureCache::add(const std::string& name, RefPtr<Texture> texture) {
    textures_[name] = std::move(texture);
}

bool TextureCache::contains(std::string_view name) const { return textures_.find(name) != textures_.end(); }

// A browser build without threads has no loading thread to decode on:
// there pictures decode when first drawn.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kLoadingThread = false;
#else
constexpr bool kLoadingThread = true;
#endif

void TextureCache::startLoaders(size_t n, int threads, std::function<void(size_t)> work) {
    if (n == 0) return;
    const int count = int(std::min(size_t(std::max(threads, 1)), n));
    auto next = std::make_shared<std::atomic<size_t>>(0);
    auto shared = std::make_shared<std::function<void(size_t)>>(std::move(work));
    loadersRunning_ = count;
    for (int k = 0; k < count; ++k) {
        // The first loader frees the pixels retired so far before its work.
        std::vector<std::vector<uint8_t>> retired;
        if (k == 0) retired.swap(retired_);
        loaders_.emplace_back([n, next, shared, this, retired = std::move(retired)]() mutable {
            std::vector<std::vector<uint8_t>>().swap(retired);
            for (size_t i = (*next)++; i < n; i = (*next)++) (*shared)(i);
            --loadersRunning_;
        });
    }
}

void TextureCache::prefetch(std::vector<RefPtr<Texture>> textures, int threads) {
    finishPrefetch();
    if (!prefetchEnabled_ || !kLoadingThread) return;
    for (auto& t : textures)
        if (t && !t->resident() && !isPrefetching(*t)) prefetching_.push_back(std::move(t));
    if (prefetching_.empty()) return;
    // The largest first, so that the threads end about together.
    if (threads > 1)
        std::stable_sort(prefetching_.begin(), prefetching_.end(),
                         [](const RefPtr<Texture>& a, const RefPtr<Texture>& b) { return a->byteSize() > b->byteSize(); });
    std::vector<const Texture*> work;
    for (const auto& t : prefetching_) work.push_back(t.get());
    const size_t n = work.size();
    startLoaders(n, threads, [work = std::move(work)](size_t i) { work[i]->pixels(); });
}

void TextureCache::finishPrefetch() {
    for (std::thread& t : loaders_) t.join();
    loaders_.clear();
    prefetching_.clear();
    for (auto& t : densifying_) {
        std::vector<uint8_t> replaced;
        if (t->adoptDenser(&replaced)) ++adopted_;
        if (!replaced.empty()) retired_.push_back(std::move(replaced));
    }
    densifying_.clear();
}

size_t TextureCache::retiredBytes() const {
    size_t bytes = 0;
    for (const auto& px : retired_) bytes += px.size();
    return bytes;
}

namespace {
constexpr int kDensitySteps = kPictureDensitySteps;
int levelStep(float needed) {
    if (!(needed < 1)) return 0;
    if (!(needed > kLowestPictureDensity)) return kDensitySteps;
    // The step whose level is the first at or above `needed`; the small
    // allowance keeps a level computed from itself where it is.
    return std::clamp(int(std::floor(-4 * std::log2(double(needed)) + 1e-4)), 0, kDensitySteps);
}
float stepLevel(int step) { return float(std::exp2(-step / 4.0)); }
}  // namespace

float pictureDensityLevel(float needed) { return stepLevel(levelStep(needed)); }

float TextureCache::densityFor(const std::string& name) const {
    auto it = largestScale_.find(name);
    if (it == largestScale_.end()) return density_;
    return std::max(density_, pictureDensityLevel(pixelsPerPoint_ * it->second));
}

void TextureCache::setPixelsPerPoint(float pixelsPerPoint) {
    if (!(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint) || pixelsPerPoint == pixelsPerPoint_) return;
    pixelsPerPoint_ = pixelsPerPoint;
    // Steps count down from 1: a smaller step is a denser level. The
    // current level stays while it serves the screen and is at most one
    // step denser than needed; pictures drawn enlarged follow the exact
    // scale in any case.
    const int need = levelStep(pixelsPerPoint), now = levelStep(density_);
    if (now > need || now < need - 1) density_ = stepLevel(need);
    bool waited = false;
    for (auto& [name, t] : textures_) {
        const float d = densityFor(name);
        if (d == t->density() || !t->reloadable()) continue;
        // The loading thread reads the stored sizes being changed.
        if (!waited) finishPrefetch();
        waited = true;
        t->setDensity(d);
    }
}

namespace {
// A quad's two edges from its first corner, to the second and to the
// fourth: their squared length in texels of a `width` x `height` texture,
// and their squared length in design points over that. Both edges at once,
// lane by lane the same arithmetic as one at a time: every quad of a busy
// frame passes here.
struct EdgeScales {
    float texels2[2], ratio[2];
};
EdgeScales edgeScales(const Quad& q, float width, float height) {
    using Floats4 = float __attribute__((vector_size(16)));
    auto fromSecondAndFourth = [](const Vec2 (&v)[4]) {
        Floats4 first, last;  // corners 0 and 1, corners 2 and 3
        std::memcpy(&first, &v[0], sizeof first);
        std::memcpy(&last, &v[2], sizeof last);
        return __builtin_shufflevector(first, last, 2, 3, 6, 7) - __builtin_shufflevector(first, first, 0, 1, 0, 1);
    };
    const Floats4 du = fromSecondAndFourth(q.uv) * Floats4{width, height, width, height};
    const Floats4 dx = fromSecondAndFourth(q.corner);
    const Floats4 t = du * du, p = dx * dx;
    // Lanes 0 and 1: the edge to the second corner; 2 and 3: to the fourth.
    const Floats4 texels2 = __builtin_shufflevector(t, t, 0, 2, 0, 2) + __builtin_shufflevector(t, t, 1, 3, 1, 3);
    const Floats4 points2 = __builtin_shufflevector(p, p, 0, 2, 0, 2) + __builtin_shufflevector(p, p, 1, 3, 1, 3);
    const Floats4 ratio = points2 / texels2;
    return {{texels2[0], texels2[1]}, {ratio[0], ratio[1]}};
}
}  // namespace

size_t TextureCache::noteDrawn(const RenderList& list, double seconds) {
    // Denser copies decoded meanwhile go in before this frame draws.
    if (!densifying_.empty() && !prefetching()) finishPrefetch();
    size_t raised = std::exchange(adopted_, 0);
    // First the largest scale each picture is drawn at in this frame, for
    // those drawn larger than their stored pixels serve: usually none.
    std::vector<std::pair<const Texture*, float>>& enlarged = enlargedScratch_;
    enlarged.clear();
    const Texture* last = nullptr;
    size_t lastAt = 0;
    for (const Quad& q : list.quads) {
        const Texture* t = q.texture;
        if (!t || q.color.a == 0 || !(t->density() < 1) || !t->reloadable()) continue;
        // Squared design points per logical texel along the quad's two edges.
        const EdgeScales edges = edgeScales(q, float(t->width()), float(t->height()));
        float scale2 = 0;
        for (int e : {0, 1})
            if (edges.texels2[e] > 0.25f) scale2 = std::max(scale2, edges.ratio[e]);
        const float density = t->density();
        if (!std::isfinite(scale2) || scale2 * pixelsPerPoint_ * pixelsPerPoint_ <= density * density) continue;
        if (t != last) {
            last = t;
            lastAt = enlarged.size();
            for (size_t i = 0; i < enlarged.size(); ++i)
                if (enlarged[i].first == t) lastAt = i;
            if (lastAt == enlarged.size()) enlarged.emplace_back(t, 0.f);
        }
        enlarged[lastAt].second = std::max(enlarged[lastAt].second, std::sqrt(scale2));
    }
    // A hold breaks in a frame that does not draw the picture that large.
    for (auto h = heldSince_.begin(); h != heldSince_.end();) {
        bool drawn = false;
        for (auto [t, scale] : enlarged) drawn = drawn || t->name() == h->first;
        h = drawn ? std::next(h) : heldSince_.erase(h);
    }
    for (auto [t, scale] : enlarged) {
        auto it = textures_.find(t->name());
        if (it == textures_.end() || it->second.get() != t) continue;  // not a cached picture
        // The densest level this picture has needed in every frame for long enough.
        auto [h, fresh] = heldSince_.try_emplace(t->name());
        if (fresh) h->second.fill(std::nan(""));
        const int need = levelStep(pixelsPerPoint_ * scale);
        int held = kDensitySteps + 1;
        for (int k = kDensitySteps; k >= 0; --k) {
            double& since = h->second[size_t(k)];
            if (k < need) {
                since = std::nan("");
                continue;
            }
            if (std::isnan(since)) since = seconds;
            if (seconds - since >= kEnlargementHeldSeconds - 1e-9) held = k;
        }
        if (held > kDensitySteps) continue;
        scale = stepLevel(held) / pixelsPerPoint_;
        // Decoding on the loading thread now: a later frame.
        if (prefetching() && (isPrefetching(*t) || !densifying_.empty())) continue;
        float& largest = largestScale_[t->name()];
        largest = std::max(largest, scale);
        const float d = densityFor(t->name());
        if (d <= t->density()) continue;
        if (isPrefetching(*t)) finishPrefetch();  // done: only the batch's references remain
        if (!t->decodedBefore()) {
            if (it->second->setDensity(d)) ++raised;
            continue;
        }
        bool queued = false;
        for (auto& [q2, d2] : toDensify_)
            if (q2.get() == t) queued = true, d2 = std::max(d2, d);
        if (!queued) toDensify_.emplace_back(it->second, d);
    }
    // One batch at a time on the loading thread; without one, decode here.
    if (!toDensify_.empty() && !prefetching()) {
        finishPrefetch();
        raised += std::exchange(adopted_, 0);
        std::vector<std::pair<RefPtr<Texture>, float>> work;
        work.swap(toDensify_);
        if (!prefetchEnabled_ || !kLoadingThread) {
            for (auto& [tex, d] : work)
                if (tex->setDensity(d)) ++raised;
        } else {
            std::vector<std::pair<const Texture*, float>> jobs;
            for (auto& [tex, d] : work) {
                jobs.emplace_back(tex.get(), d);
                densifying_.push_back(tex);
            }
            const size_t n = jobs.size();
            startLoaders(n, 1, [jobs = std::move(jobs)](size_t i) { jobs[i].first->decodeDenser(jobs[i].second); });
        }
    }
    if (!retired_.empty() && !prefetching()) {
        finishPrefetch();
        if (kLoadingThread) startLoaders(1, 1, [](size_t) {});
        else retired_.clear();
    }
    return raised;
}

double TextureCache::secondsUntilDensityDue(double seconds) const {
    if (!densifying_.empty() || !toDensify_.empty()) return 0;
    double due = std::numeric_limits<double>::infinity();
    for (const auto& [name, since] : heldSince_) {
        auto it = textures_.find(name);
        if (it == textures_.end()) continue;
        const int now = levelStep(it->second->density());
        for (int k = 0; k < now; ++k)
            if (!std::isnan(since[size_t(k)])) due = std::min(due, since[size_t(k)] + kEnlargementHeldSeconds - seconds);
    }
    return std::max(due, 0.0);
}

bool TextureCache::prefetching() const { return loadersRunning_ > 0; }

bool TextureCache::isPrefetching(const Texture& t) const {
    for (const auto& p : prefetching_)
        if (p.get() == &t) return true;
    return false;
}

std::vector<RefPtr<Texture>> picturesDrawn(const RenderList& list) {
    std::vector<RefPtr<Texture>> out;
    std::unordered_set<const Texture*> seen;
    for (const Quad& q : list.quads)
        if (q.texture && q.texture->reloadable() && seen.insert(q.texture).second)
            out.emplace_back(const_cast<Texture*>(q.texture));
    return out;
}

void IdlePictureRelease::frameDrawn(const RenderList& list) {
    for (const Quad& q : list.quads)
        if (q.texture) since_.insert(q.texture->id());
}

size_t IdlePictureRelease::release() {
    size_t released = 0;
    TextureCache& cache = TextureCache::get();
    cache.forEach([&](const Texture& t) {
        if (!t.reloadable() || since_.count(t.id()) || !before_.count(t.id()) || cache.isPrefetching(t)) return;
        if (!t.resident()) return;
        const_cast<Texture&>(t).releasePixels();
        ++released;
    });
    // What was drawn in this span is the "before" of the next one.
    before_.insert(since_.begin(), since_.end());
    since_.clear();
    return released;
}

TextureCache::~TextureCache() {
    for (std::thread& t : loaders_) t.join();
}

size_t TextureCache::removeUnused() {
    finishPrefetch();
    size_t dropped = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->refCount() == 1) {
            it = textures_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

void TextureCache::remove(std::string_view name) {
    finishPrefetch();
    if (auto it = textures_.find(name); it != textures_.end()) textures_.erase(it);
}

void TextureCache::clear() {
    finishPrefetch();
    textures_.clear();
    largestScale_.clear();
    heldSince_.clear();
    toDensify_.clear();
}

}  // namespace eng
