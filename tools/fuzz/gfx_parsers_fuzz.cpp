// libFuzzer entry for the graphics readers: the first byte picks the reader
// (atlas, bitmap font, PNG), the rest is its input. Accepted inputs must give
// consistent results; rejected ones an error line naming the asset.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/bitmap_font.h"
#include "engine/log.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace {
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        eng::log::setQuiet(true);
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            auto r = eng::parseAtlas(body, "fuzz.plist");
            check(r.ok() || r.error.rfind("asset fuzz.plist", 0) == 0);
            if (r.ok())
                for (const auto& f : r.value.frames) check(f.w > 0 && f.h > 0 && f.x >= 0 && f.y >= 0);
            break;
        }
        case 1: {
            auto r = eng::parseFnt(body, "fuzz.fnt");
            check(r.ok() || r.error.rfind("asset fuzz.fnt", 0) == 0);
            if (r.ok()) {
                check(r.value.lineHeight > 0 && !r.value.pages.empty());
                for (const auto& [id, g] : r.value.glyphs) check(size_t(g.page) < r.value.pages.size());
            }
            break;
        }
        default: {
            std::vector<uint8_t> bytes(body.begin(), body.end());
            auto r = eng::decodePng(bytes, "fuzz.png");
            check(r.ok() ? r.value->pixels().size() == size_t(r.value->width()) * r.value->height() * 4
                         : r.error.rfind("asset fuzz.png", 0) == 0);
            break;
        }
    }
    eng::log::clearReported();
    eng::Assets::get().clearReported();
    return 0;
}
