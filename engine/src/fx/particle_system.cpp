#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/director.h"
#include "engine/quads.h"
#include "engine/random.h"
#include "engine/texture_cache.h"

namespace eng {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// Frame times are floats of whole microseconds; emission that ends within
// this margin of its duration counts as ended.
constexpr float kEndMargin = 1e-5f;
// The same for the emission count: rate x frame time that falls a hair
// short of a whole particle still emits it.
constexpr float kBudgetMargin = 1e-3f;

float draw(float lo, float hi) {
    if (lo == hi) return lo;
    return Director::get().effectRandom().floatInRange(lo, hi);
}
float draw(const float (&range)[2]) { return draw(range[0], range[1]); }
// A draw in [-var, var]; no draw at all for 0, so unused spreads cost no numbers.
float spread(float var) { return var == 0 ? 0.0f : draw(-std::fabs(var), std::fabs(var)); }
}  // namespace

namespace {
// Four lanes at once where a busy frame has hundreds of particles; lane by
// lane the same arithmetic as the one-at-a-time code, so the same bits.
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));

Floats4 load4(const float (&v)[4]) {
    Floats4 out;
    std::memcpy(&out, v, sizeof out);
    return out;
}

// std::lround for a colour channel, without the library call.
long roundChannel(float v) {
    if (!(v >= 0 && v < 256)) return std::lround(v);
    const int whole = int(v);
    return v - float(whole) >= 0.5f ? whole + 1 : whole;
}

// The particle's colour rounded (half away from zero, as std::lround),
// tinted and faded by the emitter, the channels at once. The channels stay
// within 0..255; one outside takes the one-at-a-time way.
Color4 particleColor(const float (&channel)[4], Color3 tint, uint8_t opacity) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    using Shorts4 = uint16_t __attribute__((vector_size(8)));
    using Bytes4 = uint8_t __attribute__((vector_size(4)));
    const Floats4 v = load4(channel);
    const Halves inside = Halves((v >= 0.0f) & (v <= 255.0f));
    if ((inside[0] & inside[1]) != ~uint64_t(0)) {
        auto ch = [](float c, uint8_t t) { return uint8_t((roundChannel(c) * t + 127) / 255); };
        Color3 rgb{ch(channel[0], tint.r), ch(channel[1], tint.g), ch(channel[2], tint.b)};
        return quadColor(rgb, opacity, uint8_t(roundChannel(channel[3])));
    }
    Ints4 whole = __builtin_convertvector(v, Ints4);
    whole -= (v - __builtin_convertvector(whole, Floats4)) >= 0.5f;  // a true lane is -1
    // At most 255 x 255 + 127: sixteen bits hold it.
    const Shorts4 factor = {tint.r, tint.g, tint.b, opacity};
    const Shorts4 x = __builtin_convertvector(whole, Shorts4) * factor + 127;
    const Bytes4 q = __builtin_convertvector((x + 1 + (x >> 8)) >> 8, Bytes4);  // x / 255 for x up to 65534
    Color4 out;
    std::memcpy(static_cast<void*>(&out), &q, sizeof out);
    return out;
}

// A square of side `size` centred on the origin, through `m`: the corners
// as Affine::apply puts them, four at a time.
void setSquareCorners(Quad& q, const Affine& m, float size) {
    const float lo = -(size / 2), hi = lo + size;
    const Floats4 x = {lo, hi, hi, lo}, y = {lo, lo, hi, hi};
    const Floats4 cx = m.a * x + m.c * y + m.tx, cy = m.b * x + m.d * y + m.ty;
    const Floats4 first = __builtin_shufflevector(cx, cy, 0, 4, 1, 5), last = __builtin_shufflevector(cx, cy, 2, 6, 3, 7);
    static_assert(sizeof q.corner == 2 * sizeof(Floats4));
    std::memcpy(static_cast<void*>(&q.corner[0]), &first, sizeof first);
    std::memcpy(static_cast<void*>(&q.corner[2]), &last, sizeof last);
}

}  // namespace

namespace {

// A particle file read and parsed once, whatever number of systems use it:
// every cleared block starts one. Keyed by asset root and name.
struct ParsedParticles {
    std::shared_ptr<const ParticleConfig> config;  // null when the file is missing or broken
    RefPtr<SpriteFrame> image;                      // for a `texture`; frames are looked up per system
};

std::map<std::pair<std::string, std::string>, ParsedParticles, std::less<>>& parsedFiles() {
    static std::map<std::pair<std::string, std::string>, ParsedParticles, std::less<>> cache;
    return cache;
}

// A missing or broken file is not kept: it is reported, and read again
// (and reported again only if the report log was cleared) the next time.
ParsedParticles parsedFile(std::string_view file) {
    auto& cache = parsedFiles();
    std::pair<std::string, std::string> key{Assets::get().root(), std::string(file)};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    ParsedParticles entry;
    auto text = Assets::get().readText(file);
    if (!text) return entry;
    auto config = parseParticles(text.value, file);
    if (!config) return entry;
    if (!config.value.texture.empty()) {
        auto tex = TextureCache::get().load(config.value.texture);
        if (!tex) return entry;
        entry.image = SpriteFrame::wholeTexture(config.value.texture, tex.value);
    }
    entry.config = std::make_shared<const ParticleConfig>(std::move(config.value));
    cache.emplace(std::move(key), entry);
    return entry;
}

}  // namespace

void ParticleSystem::clearCache() { parsedFiles().clear(); }

RefPtr<Texture> ParticleSystem::preload(std::string_view file) {
    const ParsedParticles parsed = parsedFile(file);
    return parsed.image ? parsed.image->textureRef() : nullptr;
}

RefPtr<ParticleSystem> ParticleSystem::create(std::string_view file) {
    auto fail = [&] {
        ParticleConfig none;
        none.maxParticles = 0;  // never emits, not even after resetSystem()
        RefPtr<ParticleSystem> ps(new ParticleSystem(std::make_shared<const ParticleConfig>(std::move(none)), nullptr, false));
        ps->file_ = std::string(file);
        return ps;
    };
    const ParsedParticles parsed = parsedFile(file);
    if (!parsed.config) return fail();
    RefPtr<SpriteFrame> image = parsed.image;
    if (!image) {
        // The frame cache may have been emptied and filled again since.
        auto frame = SpriteFrameCache::get().frame(parsed.config->frame);
        if (!frame) return fail();
        image = frame.value;
    }
    RefPtr<ParticleSystem> ps(new ParticleSystem(parsed.config, std::move(image), true));
    ps->file_ = std::string(file);
    return ps;
}

RefPtr<ParticleSystem> ParticleSystem::createWithConfig(ParticleConfig config, RefPtr<SpriteFrame> image) {
    // Configurations built in code skip the parser's checks.
    config.maxParticles = std::max(0, config.maxParticles);
    if (!(config.rate >= 0)) config.rate = 0;
    return RefPtr<ParticleSystem>(
        new ParticleSystem(std::make_shared<const ParticleConfig>(std::move(config)), std::move(image), true));
}

ParticleSystem::ParticleSystem(std::shared_ptr<const ParticleConfig> config, RefPtr<SpriteFrame> image, bool active)
    : config_(std::move(config)), image_(std::move(image)), duration_(config_->duration), active_(active) {
    setAnchorPoint({0.5f, 0.5f});
    if (duration_ == 0 || config_->maxParticles == 0) active_ = false;
    particles_.reserve(size_t(std::min(config_->maxParticles, 1024)));
}

void ParticleSystem::describe(nlohmann::json& out) const {
    Node::describe(out);
    if (!file_.empty()) out["file"] = file_;
    out["active"] = active_;
    out["particles"] = particles_.size();
    out["duration"] = duration_;
}

void ParticleSystem::setDuration(float seconds) {
    duration_ = seconds < 0 ? -1.0f : seconds;
    elapsed_ = 0;
    if (seconds == 0) stopSystem();
}

void ParticleSystem::stopSystem() {
    active_ = false;
    emitBudget_ = 0;
}

void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitBudget_ = 0;
    active_ = duration_ != 0 && config_->maxParticles > 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::emitOne() {
    Particle p;
    p.origin = position();
    p.pos = {spread(config_->positionVar.x), spread(config_->positionVar.y)};  // braces keep x drawn first
    p.life = draw(config_->life);
    float angle = draw(config_->angle) * kDegToRad;
    float speed = draw(config_->speed);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.size = draw(config_->startSize);
    float endSize = draw(config_->endSize);
    p.spin = draw(config_->spin);
    const Color4 &a = config_->startColor, &b = config_->endColor;
    float start[4] = {float(a.r), float(a.g), float(a.b), float(a.a)};
    float end[4] = {float(b.r), float(b.g), float(b.b), float(b.a)};
    for (int i = 0; i < 4; ++i) {
        p.color[i] = start[i];
        p.colorDelta[i] = p.life > 0 ? (end[i] - start[i]) / p.life : 0;
    }
    p.sizeDelta = p.life > 0 ? (endSize - p.size) / p.life : 0;
    if (p.life > 0) particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (!(dt > 0)) return;
    RefPtr<Node> keep(this);  // removal from the parent may drop the last reference

    // Move the living first, so a particle born this frame starts where it was emitted.
    const Vec2 g = config_->gravity;
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [&](Particle& p) {
                                        p.age += dt;
                                        if (p.age >= p.life) return true;
                                        p.velocity += g * dt;
                                        p.pos += p.velocity * dt;
                                        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
                                        p.rotation += p.spin * dt;
                                        // std::clamp to 0..255, the channels at once.
                                        Floats4 c = load4(p.color) + load4(p.colorDelta) * dt;
                                        c = c < 0.0f ? Floats4{} : c;
                                        c = 255.0f < c ? Floats4{} + 255.0f : c;
                                        std::memcpy(p.color, &c, sizeof c);
                                        return false;
                                    }),
                     particles_.end());

    if (active_) {
        float emitDt = dt;
        if (duration_ >= 0) emitDt = std::min(dt, std::max(0.0f, duration_ - elapsed_));
        elapsed_ += dt;
        emitBudget_ += config_->rate * emitDt;
        while (emitBudget_ >= 1 - kBudgetMargin) {
            emitBudget_ -= 1;
            if (particles_.size() >= size_t(config_->maxParticles)) {
                // A full system drops what it could not emit instead of bursting later.
                emitBudget_ = 0;
                break;
            }
            emitOne();
        }
        if (duration_ >= 0 && elapsed_ + kEndMargin >= duration_) stopSystem();
    }

    if (autoRemove_ && isFinished() && parent()) removeFromParent();
}

void ParticleSystem::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    if (particles_.empty()) return;
    // Particles stay where they were born in the parent's space: undo the
    // emitter's movement since, in local units.
    Affine toParent = localToParent();
    Affine linearInverse = Affine{toParent.a, toParent.b, toParent.c, toParent.d, 0, 0}.inverse();
    Size size = contentSize();
    Vec2 anchor = anchorPoint();
    Vec2 emitter{anchor.x * size.width, anchor.y * size.height};
    Color3 tint = color();
    Vec2 here = position();
    // What every particle's quad shares.
    Quad shared;
    shared.blend = config_->blend;
    if (image_) {
        shared.texture = image_->texture();
        setTextureCoordinates(shared, image_->u0(), image_->v0(), image_->u1(), image_->v1());
    }
    bool drawn = false;
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        const Color4 col = particleColor(p.color, tint, opacity);
        if (col.a == 0) continue;
        Vec2 drift = linearInverse.apply(p.origin - here);
        Vec2 centre = emitter + p.pos + drift;
        float c, s;
        cosSin(p.rotation * kDegToRad, c, s);
        Affine m = world * Affine{c, s, -s, c, centre.x, centre.y};
        Quad& q = out.quads.emplace_back(shared);
        setSquareCorners(q, m, p.size);
        q.color = col;
        drawn = true;
    }
    if (drawn && shared.texture) out.keep(image_->texture());
}

}  // namespace eng
