#pragma once
// Particle emitters loaded from "morlo-particles 1" files. Emitted
// particles live in the parent's space: moving the emitter afterwards does
// not drag the particles already out. Random draws come from the director's
// effect stream, never the game's.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/render_list.h"
#include "engine/sprite_frame_cache.h"

namespace eng {

// A particle file, parsed; ranges are [min, max] drawn uniformly per particle.
struct ParticleConfig {
    std::string texture;  // image asset, or empty when `frame` is used
    std::string frame;    // sprite-frame name from the frame cache
    int maxParticles = 100;
    float rate = 10;        // particles per second
    float duration = -1;    // seconds of emission; -1 forever
    float life[2] = {1, 1};
    float speed[2] = {0, 0};
    float angle[2] = {0, 360};  // degrees, counter-clockwise from +x
    Vec2 gravity;               // points per second squared
    Vec2 positionVar;           // emission point spread, +/- per axis
    float startSize[2] = {10, 10};
    float endSize[2] = {10, 10};
    float spin[2] = {0, 0};  // degrees per second
    Color4 startColor;
    Color4 endColor;
    BlendMode blend = BlendMode::Normal;
};

// Parses particle JSON; `name` labels errors. Errors name the file and line.
Result<ParticleConfig> parseParticles(std::string_view text, std::string_view name);

class ParticleSystem : public Node {
public:
    // Always returns a system; a missing or broken file is reported and the
    // system emits nothing (it counts as finished at once).
    static RefPtr<ParticleSystem> create(std::string_view file);
    // A system from a parsed configuration and the image its particles show
    // (null draws flat-colour squares).
    static RefPtr<ParticleSystem> createWithConfig(ParticleConfig config, RefPtr<SpriteFrame> image);
    // Reads and parses a file ahead of its first system (a screen about to
    // play it); returns the texture its particles show, if it names one,
    // for decoding ahead as well.
    static RefPtr<Texture> preload(std::string_view file);
    // Forgets the parsed files (each is read once, then shared by every system).
    static void clearCache();

    const char* kind() const override { return "particles"; }
    // Adds "file", "active", "particles" (alive count) and "duration".
    void describe(nlohmann::json& out) const override;

    // Shared by every system made from the same file.
    const ParticleConfig& config() const { return *config_; }
    const std::string& file() const { return file_; }

    // Seconds of emission from now on: -1 forever, 0 stops emitting at once
    // (live particles play out).
    void setDuration(float seconds);
    float duration() const { return duration_; }
    // Stops emission (live particles play out).
    void stopSystem();
    // Drops live particles and starts emitting again.
    void resetSystem();
    bool isActive() const { return active_; }
    size_t particleCount() const { return particles_.size(); }
    // No emission left and no particle alive.
    bool isFinished() const { return !active_ && particles_.empty(); }
    // Finished and staying: one that removes itself still has that to do.
    bool isIdle() const override { return isFinished() && !autoRemove_; }
    // Removes the system from its parent once finished.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool autoRemoveOnFinish() const { return autoRemove_; }

    struct Particle {
        Vec2 pos;       // in the emitter's local space, relative to `origin`
        Vec2 origin;    // the emitter's position in its parent at birth
        Vec2 velocity;  // points per second (local space)
        float age = 0, life = 1;
        float size = 0, sizeDelta = 0;  // size change per second
        float rotation = 0, spin = 0;   // degrees, degrees per second
        float color[4] = {0, 0, 0, 0}, colorDelta[4] = {0, 0, 0, 0};
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void update(float dt) override;
    void onEnter() override;
    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    ParticleSystem(std::shared_ptr<const ParticleConfig> config, RefPtr<SpriteFrame> image, bool active);

private:
    void emitOne();

    std::shared_ptr<const ParticleConfig> config_;
    RefPtr<SpriteFrame> image_;
    float duration_;  // this system's own: setDuration changes it
    std::string file_;
    std::vector<Particle> particles_;
    bool active_ = true;
    bool autoRemove_ = false;
    float elapsed_ = 0;      // seconds of emission so far
    float emitBudget_ = 0;   // fractional particles owed to the rate
};

}  // namespace eng
