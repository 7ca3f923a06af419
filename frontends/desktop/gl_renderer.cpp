/*
 * Draws lists of textured quads with OpenGL ES 2.0, either the whole frame or just the parts that
 * changed. GlRenderer lets its ledger turn a draw list into a GlBatch and hands that to
 * GlDrawer::run(), which deletes dropped textures, uploads texels and then draws. prepare() builds
 * the vertices and sets the GL state, issue() groups neighbouring quads by texture, and flush()
 * makes the draw calls. Partial redraws go into a kept texture that is then copied to the window's
 * framebuffer. init() must succeed first, with the context current.
 */
#include "gl_renderer.h"

#include "gl_api.h"

#include <algorithm>
#include <cstddef>
#include <vector>


#include "texture_fit.h"

namespace desktop {
namespace {

// init() looks the attributes and uniforms up by these names, so a rename has to be made in both
// places.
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

// Example: a white texel tinted (1, 0, 0) at opacity 0.5 gives (0.5, 0, 0, 0.5), which keeps half
// of what is below. As an additive quad its alpha becomes 0, so what is below stays in full and
// 0.5 of red is added.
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

// Returns 0 on failure, which GL never uses as a shader's name, with up to 511 characters of the
// compiler's log in the error. On success the caller owns the shader.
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

// The largest size_t: the first quad of a new frame lies below it, which forces flush() to set the
// attribute pointers.
constexpr size_t kNoPointerBase = ~size_t(0);

// A change whose areas span at least this share of the screen redraws all of it.
constexpr long kWholeNumerator = 1, kWholeDenominator = 2;

}  // namespace

// Needs the context that made these objects to be current. After forgetContext() the names are 0
// and the map is empty, so there is nothing to delete.
GlDrawer::~GlDrawer() {
    dropKeptFrame();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
}

// For a context that is already gone. No GL call is made, because in a new context the old numbers
// may name other objects. The zeroed index capacity makes prepare() send the index pattern again,
// once init() has made new buffers.
void GlDrawer::forgetContext() {
    textures_.clear();
    keptFbo_ = keptTexture_ = 0;
    keptWidth_ = keptHeight_ = 0;
    white_ = vbo_ = ibo_ = program_ = 0;
    indexCapacityQuads_ = 0;
}

bool GlDrawer::init(std::string& error) {
    if (!gl::load(error)) return false;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // The program keeps its attached shaders alive; they are freed together with it.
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
    // Rows are tightly packed. With GL's default alignment of 4, a one-byte texture 5 texels wide
    // would be read as if its rows were 8 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // Quads of flat colour sample this one white texel, so the shader's product is the tint itself
    // and they need no shader of their own.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void GlDrawer::upload(GlUpload& u) {
    const int channels = eng::bytesPerTexel(u.format);
    const GLenum format = glFormat(u.format);
    const int w = u.width, h = u.height;
    const size_t row = size_t(w) * size_t(channels), all = row * size_t(h);
    if (!u.whole) {
        auto it = textures_.find(u.texture);
        // Rows can only be changed in a copy that exists; without one the change is skipped.
        if (it == textures_.end()) return;
        const bool halved = it->second.halved;
        // GL reads as many bytes as the size implies, whatever the vector holds, so short data is
        // turned away here. With 4 channels, rows 10 to 14 of a texture 100 wide need 400 * 4 =
        // 1600 bytes.
        if (u.texels.size() < (halved ? all : row * size_t(std::max(u.bottom - u.top, 0)))) return;
        glBindTexture(GL_TEXTURE_2D, it->second.name);
        if (halved) {
            FittedImage fitted = fitTexture(u.texels.data(), w, h, maxTextureSize_, channels);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, fitted.width, fitted.height, format, GL_UNSIGNED_BYTE,
                            fitted.rgba.data());
        } else if (u.bottom > u.top) {
            // The texels begin with row u.top, not with row 0, so they are read from the start of
            // the vector and placed at u.top in the texture.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, u.top, w, u.bottom - u.top, format, GL_UNSIGNED_BYTE, u.texels.data());
        }
        return;
    }
    // Too few texels: an older copy, if there is one, stays in use.
    if (u.texels.size() < all) return;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Texels are premultiplied (so halving averages them right).
    FittedImage fitted = fitTexture(u.texels.data(), w, h, maxTextureSize_, channels);
    // Rows go up top row first, so v = 0 samples the top of the image.
    if (fitted.rgba.empty())
        glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, GL_UNSIGNED_BYTE, u.texels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, format, fitted.width, fitted.height, 0, format, GL_UNSIGNED_BYTE,
                     fitted.rgba.data());
    // GL's default minification filter expects mipmaps, and ES 2.0 samples textures whose sides
    // are not powers of two only with clamped edges. Without these settings such a texture would
    // draw black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One kept at another density before goes.
    if (auto old = textures_.find(u.texture); old != textures_.end()) glDeleteTextures(1, &old->second.name);
    // A resized copy is marked as halved, so that a later change of rows expects the full image
    // and fits it again.
    textures_.insert_or_assign(u.texture, GlTexture{id, !fitted.rgba.empty()});
}

// Drops come before uploads, so an id that is in both lists ends up with its new copy. The result
// is false only when a changed-only frame has no kept texture to draw into; the caller can then
// clear onlyChanged and run the batch again.
bool GlDrawer::run(GlBatch& batch) {
    for (uint64_t id : batch.dropped) {
        if (auto it = textures_.find(id); it != textures_.end()) {
            glDeleteTextures(1, &it->second.name);
            textures_.erase(it);
        }
    }
    batch.dropped.clear();
    for (GlUpload& u : batch.uploads) {
        upload(u);
        std::vector<uint8_t>().swap(u.texels);  // the GL has its copy
    }
    batch.uploads.clear();
    if (!batch.hasFrame) return true;
    if (batch.onlyChanged) return drawChanged(batch);
    draw(batch);
    return true;
}

void GlDrawer::flush(Bound texture, size_t firstQuad, size_t quadCount) {
    if (quadCount == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // The uniform is sent when it changes, not for each run; prepare() sets both it and
    // coverageSet_ to a known start.
    if (texture.coverage != coverageSet_) {
        glUniform1f(locCoverage_, texture.coverage ? 1.f : 0.f);
        coverageSet_ = texture.coverage;
    }
    // Indices are 16-bit (ES 2.0 has no 32-bit indices): the attributes
    // start at a quad that keeps this run within reach of the index pattern.
    if (firstQuad < pointerBase_ || firstQuad + quadCount > pointerBase_ + kMaxQuadsPerRun) {
        // Example: with the base at 0, a run of 500 quads from quad 16000 would end at 16500,
        // beyond 16384. The base moves to 16000 and the run's indices count from 0 again.
        pointerBase_ = firstQuad;
        const size_t stride = sizeof(Vertex);
        const char* base = reinterpret_cast<const char*>(firstQuad * 4 * stride);
        glVertexAttribPointer(locPos_, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, x));
        glVertexAttribPointer(locUv_, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, u));
        // Colour bytes are normalised, so 255 reaches the shader as 1.0. The additive flag is not,
        // or its 1 would arrive as 1/255 and fail the test against 0.5.
        glVertexAttribPointer(locColor_, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(Vertex, r));
        glVertexAttribPointer(locAdditive_, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, base + offsetof(Vertex, additive));
    }
    // Six indices a quad: quad 10 with the base at 0 starts at index 60, which is byte 120 of the
    // index buffer.
    const size_t firstIndex = (firstQuad - pointerBase_) * 6;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(firstIndex * sizeof(uint16_t)));
    ++drawCalls_;
}

// Sets up a frame for whichever framebuffer the caller has bound. On false the size or scale is
// not positive, the buffers have not been filled for this frame and nothing may be issued.
bool GlDrawer::prepare(const GlBatch& frame, bool withCopyQuad) {
    const int fbWidth = frame.fbWidth, fbHeight = frame.fbHeight;
    const float scale = frame.scale;
    drawCalls_ = 0;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // additive quads drop their alpha instead
    pointerBase_ = kNoPointerBase;

    vertices_.clear();
    vertices_.reserve(frame.quads.size() * 4 + 4);
    bound_.clear();
    bound_.reserve(frame.quads.size());
    uint64_t lastTexture = 0;
    // Matches lastTexture = 0, so flat quads at the head of the list get the white texel without a
    // lookup.
    Bound last{white_, false};
    for (const GlQuad& g : frame.quads) {
        if (g.texture != lastTexture) {
            lastTexture = g.texture;
            if (g.texture == 0) {
                last = {white_, false};
            } else {
                auto it = textures_.find(g.texture);
                last = {it == textures_.end() ? 0u : it->second.name, g.coverage};
            }
        }
        // (The ledger sends every texture it lets a quad draw with.)
        if (last.id == 0) continue;
        // Entry i of bound_ belongs to vertices 4i to 4i + 3. A skipped quad must therefore be
        // left out of both.
        bound_.push_back(last);
        const eng::Quad* q = g.quad;
        for (int i = 0; i < 4; ++i)
            vertices_.push_back({q->corner[i].x, q->corner[i].y, q->uv[i].x, q->uv[i].y, q->color.r, q->color.g,
                                 q->color.b, q->color.a, uint8_t(q->blend == eng::BlendMode::Additive), {}});
    }
    // The copy quad gets no entry in bound_, so issue() passes it by and drawChanged() finds it at
    // quad number bound_.size().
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
            // Quad 1 gives the indices 4, 5, 6 and 4, 6, 7. The last quad, 16383, reaches 65532 +
            // 3 = 65535, the largest value 16 bits hold.
            uint16_t b = static_cast<uint16_t>(i * 4);
            uint16_t* p = &idx[i * 6];
            p[0] = b; p[1] = b + 1; p[2] = b + 2; p[3] = b; p[4] = b + 2; p[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint16_t), idx.data(), GL_STATIC_DRAW);
        indexCapacityQuads_ = kMaxQuadsPerRun;
    }

    glUseProgram(program_);
    // Written as a negation so that a NaN scale is refused too.
    if (fbWidth <= 0 || fbHeight <= 0 || !(scale > 0)) return false;
    // Takes design units to clip space. With a scale of 2 and a framebuffer 900 wide, x = 450
    // becomes 450 * 4 / 900 - 1 = 1, the right edge. y is not flipped: 0 is the bottom of the
    // frame.
    glUniform4f(locProj_, 2.f * scale / fbWidth, 2.f * scale / fbHeight, -1.f, -1.f);
    glUniform1i(locTex_, 0);
    glUniform1f(locCoverage_, 0.f);
    coverageSet_ = false;
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Sent once per frame; drawChanged() may issue the same vertices again for each area.
    glBufferData(GL_ARRAY_BUFFER, vertices_.size() * sizeof(Vertex), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(locPos_);
    glEnableVertexAttribArray(locUv_);
    glEnableVertexAttribArray(locColor_);
    glEnableVertexAttribArray(locAdditive_);
    return true;
}

// Joins just neighbours with the same texture, because later quads blend over earlier ones and the
// order must hold. Textures A, A, B, A take three draw calls, not two.
void GlDrawer::issue() {
    size_t runStart = 0;
    Bound runTex{0, false};
    for (size_t i = 0; i < bound_.size(); ++i) {
        const Bound tex = bound_[i];
        if (i == runStart) {
            runTex = tex;
        } else if (tex.id != runTex.id || i - runStart == kMaxQuadsPerRun) {
            flush(runTex, runStart, i - runStart);
            runStart = i;
            runTex = tex;
        }
    }
    // The last run has no successor to end it. With no quads at all the count is 0 and flush()
    // returns at once.
    flush(runTex, runStart, bound_.size() - runStart);
}

void GlDrawer::draw(const GlBatch& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.fbWidth, frame.fbHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // When prepare() refuses the frame, the cleared black framebuffer is what remains.
    if (prepare(frame, false)) issue();
}

// Zeroing the names lets this be called again without effect and makes ensureKeptFrame() build a
// new texture.
void GlDrawer::dropKeptFrame() {
    if (keptFbo_) glDeleteFramebuffers(1, &keptFbo_);
    if (keptTexture_) glDeleteTextures(1, &keptTexture_);
    keptFbo_ = keptTexture_ = 0;
    keptWidth_ = keptHeight_ = 0;
}

// Chooses between the whole screen, one box and separate areas. On a 450 by 800 screen, 10 by 10
// areas at (0, 0) and (10, 0) have a box of 200 pixels for a sum of 200, so the box is drawn. At
// (0, 0) and (100, 100) the box is 12100, more than twice 200 but below half the screen, so they
// stay separate.
GlDrawer::ChangedPlan GlDrawer::planChanged(const std::vector<eng::PixelRect>& areas, int fbWidth, int fbHeight) {
    ChangedPlan plan;
    long summed = 0;
    // Starts inside out, so the first area that is not empty sets all four edges.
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

bool GlDrawer::ensureKeptFrame(int fbWidth, int fbHeight) {
    if (keptFbo_ && keptWidth_ == fbWidth && keptHeight_ == fbHeight) return true;
    dropKeptFrame();
    // Once the GL has refused such a framebuffer it is not asked again.
    if (keptUnusable_ || fbWidth <= 0 || fbHeight <= 0) return false;
    glGenTextures(1, &keptTexture_);
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    // A null pointer reserves storage with undefined content, so a new kept frame has to be drawn
    // in full before it is shown.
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
    // Recorded only on success, so the size test at the top cannot match a texture that failed.
    keptWidth_ = fbWidth;
    keptHeight_ = fbHeight;
    return true;
}

bool GlDrawer::drawChanged(const GlBatch& frame) {
    const int fbWidth = frame.fbWidth, fbHeight = frame.fbHeight;
    // Has to be worked out before ensureKeptFrame(), which makes the texture and stores its size,
    // after which a new one would look up to date.
    const bool fresh = !keptFbo_ || keptWidth_ != fbWidth || keptHeight_ != fbHeight || keptStale_;
    const ChangedPlan plan = planChanged(frame.areas, fbWidth, fbHeight);
    if (plan.whole) {
        // Most of the screen changes anyway: the kept frame and its copy
        // would cost more than they save. Straight into the framebuffer; the
        // kept frame is drawn anew when a small change next needs it.
        draw(frame);
        // The kept texture missed this frame, so its content may not serve as the base for the
        // next small change.
        keptStale_ = true;
        return true;
    }
    if (!ensureKeptFrame(fbWidth, fbHeight)) return false;
    std::vector<eng::PixelRect> todo = plan.areas;
    // A new or stale kept frame is drawn in full, whatever the areas say.
    if (fresh) todo.assign(1, eng::PixelRect{0, 0, fbWidth, fbHeight});
    keptStale_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, keptFbo_);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0, 0, 0, 1);
    const bool ready = prepare(frame, true);
    glEnable(GL_SCISSOR_TEST);
    for (const eng::PixelRect& a : todo) {
        if (a.empty()) continue;
        // Example: in a framebuffer 800 high, an area at y = 10 with h = 20 starts at 800 - 30 =
        // 770. The scissor also confines the clear below, so pixels outside the area survive.
        glScissor(a.x, fbHeight - (a.y + a.h), a.w, a.h);  // GL counts rows from the bottom
        glClear(GL_COLOR_BUFFER_BIT);
        if (ready) issue();
    }
    glDisable(GL_SCISSOR_TEST);
    // Sampling the kept texture while it is still the draw target would be undefined. The copy
    // then covers the full window, as a swap need not preserve the back buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbWidth, fbHeight);
    // The kept frame is opaque: source-over with it is a copy.
    if (ready) flush({keptTexture_, false}, bound_.size(), 1);
    return true;
}

bool GlRenderer::init(std::string& error) {
    if (!drawer_.init(error)) return false;
    // The limit is read from the GL in the drawer's init(), so this has to come second.
    ledger_.setMaxTextureSize(drawer_.maxTextureSize());
    return true;
}

// Both halves must forget together: prepare() skips a quad whose texture the drawer does not hold,
// so the ledger may not go on counting it as uploaded.
void GlRenderer::forgetContext() {
    drawer_.forgetContext();
    ledger_.forget();
}

void GlRenderer::draw(const eng::RenderList& list, int fbWidth, int fbHeight, float scale) {
    batch_.clear();
    ledger_.stageFrame(list, fbWidth, fbHeight, scale, batch_);
    // The result can be ignored: clear() turned onlyChanged off, and a whole frame does not fail
    // in run().
    drawer_.run(batch_);
}

// False means that nothing was drawn for want of a kept frame; the uploads are done all the same,
// and the caller can fall back on draw().
bool GlRenderer::drawChanged(const eng::RenderList& list, int fbWidth, int fbHeight, float scale,
                             const std::vector<eng::PixelRect>& areas) {
    batch_.clear();
    ledger_.stageFrame(list, fbWidth, fbHeight, scale, batch_);
    batch_.onlyChanged = true;
    batch_.areas = areas;
    return drawer_.run(batch_);
}

bool GlRenderer::uploadAhead(size_t maxBytes) {
    batch_.clear();
    const bool more = ledger_.stageAhead(maxBytes, batch_);
    // With hasFrame false, as clear() leaves it, run() returns after the drops and uploads.
    drawer_.run(batch_);
    return more;
}

}  // namespace desktop
