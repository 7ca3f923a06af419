#include "gl_renderer.h"

#include "gl_api.h"

#include <algorithm>
#include <cstddef>
#include <vector>


#include "engine/texture_cache.h"
#include "texture_fit.h"

namespace desktop {
namespace {

const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute float a_additive;  // 1: the quad adds its colour to what is below
uniform vec4 u_proj;   // scale x, scale y, offset x, offset y
varying vec2 v_uv;
varying vec4 v_color;
varying float v_additive;
void main() {
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_additive = a_additive;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform float u_coverage;  // 1: an alpha texture, white at that alpha
varying vec2 v_uv;
varying vec4 v_color;
varying float v_additive;
void main() {
    vec4 t = texture2D(u_tex, v_uv);
    if (u_coverage > 0.5) t = vec4(t.a);
    // Texels are premultiplied; so is the tint with its opacity.
    vec4 c = t * vec4(v_color.rgb * v_color.a, v_color.a);
    // Blending is premultiplied source-over, (1, 1 - source alpha): with
    // its alpha taken out a colour adds, so both kinds of quad share a
    // draw call. The frame's alpha stays opaque either way.
    if (v_additive > 0.5) c.a = 0.0;
    gl_FragColor = c;
}
)";

unsigned compile(GLenum kind, const char* src, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// An A8 texture goes up as GL_ALPHA (GL ES 2 and WebGL 1 both have it).
GLenum glFormat(eng::PixelFormat f) { return f == eng::PixelFormat::A8 ? GL_ALPHA : GL_RGBA; }

// One index pattern per run; runs never exceed 16-bit vertex offsets.
constexpr size_t kMaxQuadsPerRun = 16384;

// Textures that no quad used for this many frames are released.
constexpr uint64_t kEvictAfterFrames = 120;

constexpr size_t kNoPointerBase = ~size_t(0);

// Whether a quad lies wholly outside [0, right] x [0, top] (design units).
bool outside(const eng::Quad& q, float right, float top) {
    float x0 = q.corner[0].x, x1 = x0, y0 = q.corner[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q.corner[i].x), x1 = std::max(x1, q.corner[i].x);
        y0 = std::min(y0, q.corner[i].y), y1 = std::max(y1, q.corner[i].y);
    }
    return x1 < 0 || y1 < 0 || x0 > right || y0 > top;
}

// A change whose areas span at least this share of the screen redraws all of it.
constexpr long kWholeNumerator = 1, kWholeDenominator = 2;

}  // namespace

GlRenderer::~GlRenderer() {
    dropKeptFrame();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
}

void GlRenderer::forgetContext() {
    textures_.clear();
    keptFbo_ = keptTexture_ = 0;
    keptWidth_ = keptHeight_ = 0;
    white_ = vbo_ = ibo_ = program_ = 0;
    indexCapacityQuads_ = 0;
}

bool GlRenderer::init(std::string& error) {
    if (!gl::load(error)) return false;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shader link failed";
        return false;
    }
    locPos_ = glGetAttribLocation(program_, "a_pos");
    locUv_ = glGetAttribLocation(program_, "a_uv");
    locColor_ = glGetAttribLocation(program_, "a_color");
    locAdditive_ = glGetAttribLocation(program_, "a_additive");
    locProj_ = glGetUniformLocation(program_, "u_proj");
    locTex_ = glGetUniformLocation(program_, "u_tex");
    locCoverage_ = glGetUniformLocation(program_, "u_coverage");
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

GlRenderer::Bound GlRenderer::textureFor(const eng::Texture* t) {
    if (!t) return {white_, false};
    const bool coverage = t->format() == eng::PixelFormat::A8;
    auto it = textures_.find(t->id());
    if (it == textures_.end() || !(sameStoredSize(it->second, *t) || servesMeanwhile(*t))) {
        ++uploads_;
        it = upload(*t);
    }
    it->second.lastFrame = frame_;
    it->second.drawn = true;
    // (An old copy serving meanwhile has no rows to update: all are new.)
    if (it->second.version != t->version() && sameStoredSize(it->second, *t)) updateRows(*t, it->second);
    return {it->second.id, coverage};
}

GlRenderer::TextureMap::iterator GlRenderer::upload(const eng::Texture& texture) {
    const eng::Texture* t = &texture;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Texels are premultiplied (so halving averages them right).
    const std::vector<uint8_t>& px = t->pixels();
    const int channels = eng::bytesPerTexel(t->format());
    const GLenum format = glFormat(t->format());
    const int w = t->storedWidth(), h = t->storedHeight();
    FittedImage fitted = fitTexture(px.data(), w, h, maxTextureSize_, channels);
    // Rows go up top row first, so v = 0 samples the top of the image.
    if (fitted.rgba.empty())
        glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, GL_UNSIGNED_BYTE, px.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, format, fitted.width, fitted.height, 0, format, GL_UNSIGNED_BYTE,
                     fitted.rgba.data());
    // The GL keeps its own copy now; a picture from a file can decode again if needed.
    const_cast<eng::Texture*>(t)->releasePixels();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One kept at another density before goes.
    if (auto old = textures_.find(t->id()); old != textures_.end()) glDeleteTextures(1, &old->second.id);
    return textures_
        .insert_or_assign(t->id(), CachedTexture{id, frame_, t->version(), !fitted.rgba.empty(), false, false, w, h})
        .first;
}

bool GlRenderer::servesMeanwhile(const eng::Texture&) const { return aheadInUse_; }

bool GlRenderer::uploadAhead(size_t maxBytes) {
    aheadInUse_ = true;
    eng::TextureCache& cache = eng::TextureCache::get();
    const bool loading = cache.prefetching();
    std::unordered_map<uint64_t, bool> cached;  // id: held by more than the cache
    std::vector<const eng::Texture*> todo;
    std::vector<eng::RefPtr<eng::Texture>> redecode;
    bool decoding = false;
    cache.forEach([&](const eng::Texture& t) {
        cached.emplace(t.id(), t.refCount() > 1);
        auto known = textures_.find(t.id());
        if (known != textures_.end() && sameStoredSize(known->second, t)) return;
        // While the loading thread decodes a picture it holds its pixels' lock.
        if (loading && cache.isPrefetching(t)) {
            decoding = true;
            return;
        }
        if (t.resident() && t.byteSize() > 0 && t.pixels().size() >= t.byteSize())
            todo.push_back(&t);
        else if (known != textures_.end() && t.reloadable())
            redecode.emplace_back(const_cast<eng::Texture*>(&t));  // kept at another density now
    });
    // Those the GL holds at an old density decode at the new one on the
    // loading thread; the old copy serves until then.
    if (!loading && !redecode.empty()) {
        cache.prefetch(std::move(redecode));
        decoding = true;
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        const auto c = cached.find(it->first);
        // Uploaded ahead but never drawn, and gone from the cache: nothing will draw it.
        if (!it->second.drawn && c == cached.end()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
            continue;
        }
        it->second.held = c != cached.end() && c->second;
        ++it;
    }
    size_t sent = 0;
    for (const eng::Texture* t : todo) {
        if (sent > 0 && sent + t->byteSize() > maxBytes) return true;
        upload(*t);
        ++uploadedAhead_;
        sent += t->byteSize();
    }
    return decoding;
}

void GlRenderer::updateRows(const eng::Texture& t, CachedTexture& cached) {
    auto [top, bottom] = t.changedRowsSince(cached.version);
    cached.version = t.version();
    if (bottom <= top) return;
    glBindTexture(GL_TEXTURE_2D, cached.id);
    const std::vector<uint8_t>& px = t.pixels();
    const int channels = eng::bytesPerTexel(t.format());
    const GLenum format = glFormat(t.format());
    if (cached.halved) {
        // Too big for the GL: it was uploaded shrunk, so shrink it again whole.
        FittedImage fitted = fitTexture(px.data(), t.storedWidth(), t.storedHeight(), maxTextureSize_, channels);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fitted.width, fitted.height, format, GL_UNSIGNED_BYTE,
                        fitted.rgba.data());
        return;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, t.storedWidth(), bottom - top, format, GL_UNSIGNED_BYTE,
                    px.data() + static_cast<size_t>(top) * static_cast<size_t>(t.storedWidth()) * channels);
}

void GlRenderer::evictUnused() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // One uploaded ahead waits for its first draw, and a picture that a
        // node, frame or skeleton still holds stays: its pixels went when it
        // was uploaded, and decoding them again would cost a frame that
        // draws it. (uploadAhead() tells which are held, and drops what the
        // cache has let go.)
        if (it->second.drawn && !it->second.held && frame_ - it->second.lastFrame > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::flush(Bound texture, size_t firstQuad, size_t quadCount) {
    if (quadCount == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    if (texture.coverage != coverageSet_) {
        glUniform1f(locCoverage_, texture.coverage ? 1.f : 0.f);
        coverageSet_ = texture.coverage;
    }
    // Indices are 16-bit (ES 2.0 has no 32-bit indices): the attributes
    // start at a quad that keeps this run within reach of the index pattern.
    if (firstQuad < pointerBase_ || firstQuad + quadCount > pointerBase_ + kMaxQuadsPerRun) {
        pointerBase_ = firstQuad;
        const size_t stride = sizeof(Vertex);
        const char* base = reinterpret_cast<const char*>(firstQuad * 4 * stride);
        glVertexAttribPointer(locPos_, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, x));
        glVertexAttribPointer(locUv_, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, u));
        glVertexAttribPointer(locColor_, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(Vertex, r));
        glVertexAttribPointer(locAdditive_, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, base + offsetof(Vertex, additive));
    }
    const size_t firstIndex = (firstQuad - pointerBase_) * 6;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(firstIndex * sizeof(uint16_t)));
    ++drawCalls_;
}

bool GlRenderer::prepare(const eng::RenderList& list, int fbWidth, int fbHeight, float scale, bool withCopyQuad) {
    ++frame_;
    drawCalls_ = 0;
    uploads_ = 0;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // additive quads drop their alpha instead
    pointerBase_ = kNoPointerBase;

    // Fully transparent quads and those off the framebuffer cost the driver
    // and show nothing; a texture whose pixels do not cover its size would
    // be read past their end.
    drawn_.clear();
    const float right = scale > 0 ? float(fbWidth) / scale : 0, top = scale > 0 ? float(fbHeight) / scale : 0;
    for (const eng::Quad& q : list.quads) {
        if (q.color.a == 0 || outside(q, right, top)) continue;
        if (const eng::Texture* t = q.texture) {
            // Pictures decode here on their first draw; once uploaded they are known good.
            const size_t need = t->byteSize();
            auto known = textures_.find(t->id());
            const bool uploaded =
                known != textures_.end() && (sameStoredSize(known->second, *t) || servesMeanwhile(*t));
            if (need == 0 || (!uploaded && t->pixels().size() < need)) continue;
        }
        drawn_.push_back(&q);
    }
    vertices_.clear();
    vertices_.reserve(drawn_.size() * 4 + 4);
    for (const eng::Quad* q : drawn_) {
        for (int i = 0; i < 4; ++i)
            vertices_.push_back({q->corner[i].x, q->corner[i].y, q->uv[i].x, q->uv[i].y, q->color.r, q->color.g,
                                 q->color.b, q->color.a, uint8_t(q->blend == eng::BlendMode::Additive), {}});
    }
    if (withCopyQuad && scale > 0) {
        // In design units, so the same projection puts it over the whole
        // framebuffer; the kept texture's row 0 is the bottom one, as GL's.
        const float w = float(fbWidth) / scale, h = float(fbHeight) / scale;
        vertices_.push_back({0, 0, 0, 0, 255, 255, 255, 255, 0, {}});
        vertices_.push_back({w, 0, 1, 0, 255, 255, 255, 255, 0, {}});
        vertices_.push_back({w, h, 1, 1, 255, 255, 255, 255, 0, {}});
        vertices_.push_back({0, h, 0, 1, 255, 255, 255, 255, 0, {}});
    }
    // One index pattern per run; runs never exceed 16-bit vertex offsets.
    if (indexCapacityQuads_ < kMaxQuadsPerRun) {
        std::vector<uint16_t> idx(kMaxQuadsPerRun * 6);
        for (size_t i = 0; i < kMaxQuadsPerRun; ++i) {
            uint16_t b = static_cast<uint16_t>(i * 4);
            uint16_t* p = &idx[i * 6];
            p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b; p[4] = b + 2; p[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint16_t), idx.data(), GL_STATIC_DRAW);
        indexCapacityQuads_ = kMaxQuadsPerRun;
    }

    glUseProgram(program_);
    if (fbWidth <= 0 || fbHeight <= 0 || !(scale > 0)) return false;
    glUniform4f(locProj_, 2.f * scale / fbWidth, 2.f * scale / fbHeight, -1.f, -1.f);
    glUniform1i(locTex_, 0);
    glUniform1f(locCoverage_, 0.f);
    coverageSet_ = false;
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, vertices_.size() * sizeof(Vertex), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(locPos_);
    glEnableVertexAttribArray(locUv_);
    glEnableVertexAttribArray(locColor_);
    glEnableVertexAttribArray(locAdditive_);
    return true;
}

void GlRenderer::issue() {
    size_t runStart = 0;
    Bound runTex{0, false};
    for (size_t i = 0; i < drawn_.size(); ++i) {
        const eng::Quad& q = *drawn_[i];
        const Bound tex = textureFor(q.texture);
        if (i == runStart) {
            runTex = tex;
        } else if (tex.id != runTex.id || i - runStart == kMaxQuadsPerRun) {
            flush(runTex, runStart, i - runStart);
            runStart = i;
            runTex = tex;
        }
    }
    flush(runTex, runStart, drawn_.size() - runStart);
}

void GlRenderer::draw(const eng::RenderList& list, int fbWidth, int fbHeight, float scale) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (prepare(list, fbWidth, fbHeight, scale, false)) issue();
    evictUnused();
}

void GlRenderer::dropKeptFrame() {
    if (keptFbo_) glDeleteFramebuffers(1, &keptFbo_);
    if (keptTexture_) glDeleteTextures(1, &keptTexture_);
    keptFbo_ = keptTexture_ = 0;
    keptWidth_ = keptHeight_ = 0;
}

GlRenderer::ChangedPlan GlRenderer::planChanged(const std::vector<eng::PixelRect>& areas, int fbWidth, int fbHeight) {
    ChangedPlan plan;
    long summed = 0;
    int x0 = fbWidth, y0 = fbHeight, x1 = 0, y1 = 0;
    for (const eng::PixelRect& a : areas) {
        if (a.empty()) continue;
        summed += a.area();
        x0 = std::min(x0, a.x), y0 = std::min(y0, a.y);
        x1 = std::max(x1, a.x + a.w), y1 = std::max(y1, a.y + a.h);
    }
    if (summed == 0) return plan;
    const eng::PixelRect box{x0, y0, x1 - x0, y1 - y0};
    const long screen = long(fbWidth) * fbHeight;
    if (box.area() * kWholeDenominator >= screen * kWholeNumerator) {
        plan.whole = true;
    } else if (box.area() <= 2 * summed) {
        // Each area sends the whole list through the GL again; one box that
        // fills little more than they do is drawn once.
        plan.areas.assign(1, box);
    } else {
        plan.areas = areas;
    }
    return plan;
}

bool GlRenderer::ensureKeptFrame(int fbWidth, int fbHeight) {
    if (keptFbo_ && keptWidth_ == fbWidth && keptHeight_ == fbHeight) return true;
    dropKeptFrame();
    if (keptUnusable_ || fbWidth <= 0 || fbHeight <= 0) return false;
    glGenTextures(1, &keptTexture_);
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, fbWidth, fbHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Copied texel for pixel: no filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &keptFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, keptFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, keptTexture_, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        dropKeptFrame();
        keptUnusable_ = true;
        return false;
    }
    keptWidth_ = fbWidth;
    keptHeight_ = fbHeight;
    return true;
}

bool GlRenderer::drawChanged(const eng::RenderList& list, int fbWidth, int fbHeight, float scale,
                             const std::vector<eng::PixelRect>& areas) {
    const bool fresh = !keptFbo_ || keptWidth_ != fbWidth || keptHeight_ != fbHeight || keptStale_;
    const ChangedPlan plan = planChanged(areas, fbWidth, fbHeight);
    if (plan.whole) {
        // Most of the screen changes anyway: the kept frame and its copy
        // would cost more than they save. Straight into the framebuffer; the
        // kept frame is drawn anew when a small change next needs it.
        draw(list, fbWidth, fbHeight, scale);
        keptStale_ = true;
        return true;
    }
    if (!ensureKeptFrame(fbWidth, fbHeight)) return false;
    std::vector<eng::PixelRect> todo = plan.areas;
    if (fresh) todo.assign(1, eng::PixelRect{0, 0, fbWidth, fbHeight});
    keptStale_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, keptFbo_);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0, 0, 0, 1);
    const bool ready = prepare(list, fbWidth, fbHeight, scale, true);
    glEnable(GL_SCISSOR_TEST);
    for (const eng::PixelRect& a : todo) {
        if (a.empty()) continue;
        glScissor(a.x, fbHeight - (a.y + a.h), a.w, a.h);  // GL counts rows from the bottom
        glClear(GL_COLOR_BUFFER_BIT);
        if (ready) issue();
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbWidth, fbHeight);
    // The kept frame is opaque: source-over with it is a copy.
    if (ready) flush({keptTexture_, false}, drawn_.size(), 1);
    evictUnused();
    return true;
}

}  // namespace desktop
