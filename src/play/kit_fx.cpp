// Skeleton animations from the shared descriptions, particle systems and sounds.
#include "app/start.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/skeleton_animation.h"
#include "play/kit.h"

namespace kit {

namespace {

// Matches the exact name against the descriptions held by the start screen, and gives null for an
// unknown name or when there is no start instance. A new shared skeleton needs its own line here.
eng::RefPtr<eng::SkeletonData> sharedData(std::string_view name) {
    const start* root = start::getInstance();
    if (!root) return nullptr;
    const SharedSkeletons& s = root->skeletons();
    if (name == "bg_light") return s.bg_light;
    if (name == "boom") return s.boom;
    if (name == "frog") return s.frog;
    if (name == "item") return s.item;
    if (name == "select_light") return s.select_light;
    if (name == "star") return s.star;
    if (name == "text") return s.text;
    if (name == "pass") return s.pass;
    return nullptr;
}

}  // namespace

eng::RefPtr<eng::Node> skeleton(std::string_view shared) {
    auto data = sharedData(shared);
    // A broken shared description is reported once at start-up by name;
    // each effect that would use it then shows nothing, quietly.
    if (!data) eng::Assets::get().reportOnce("skeleton " + std::string(shared) + ": no shared description loaded");
    // Null data is passed on as well, so the caller still gets a node to place and remove;
    // setAnimation() and addAnimation() test hasSkeleton() for this case.
    return eng::SkeletonAnimation::createWithData(data);
}

void setAnimation(eng::Node* skeleton, int track, std::string_view name, bool loop) {
    if (auto* s = dynamic_cast<eng::SkeletonAnimation*>(skeleton); s && s->hasSkeleton())
        s->setAnimation(track, name, loop);
}

// Queues behind the animation already on the track, where setAnimation() replaces it. Call it
// second, as for an entrance followed by its loop.
void addAnimation(eng::Node* skeleton, int track, std::string_view name, bool loop) {
    if (auto* s = dynamic_cast<eng::SkeletonAnimation*>(skeleton); s && s->hasSkeleton())
        s->addAnimation(track, name, loop);
}

eng::RefPtr<eng::Node> particles(std::string_view file) {
    auto p = eng::ParticleSystem::create(file);
    // Lets callers such as fireworks() add a system and forget it; without this, spent systems
    // would pile up as children of the layer.
    p->setAutoRemoveOnFinish(true);
    return p;
}

void stopEmission(eng::Node* particles) {
    if (auto* p = dynamic_cast<eng::ParticleSystem*>(particles)) p->setDuration(0);
}

void playEffect(std::string_view file) { eng::Audio::get().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

void playMusic(std::string_view file, bool loop) { eng::Audio::get().playBackgroundMusic(file, loop); }

}  // namespace kit
