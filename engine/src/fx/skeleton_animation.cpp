/*
 * Plays skeletal animations on numbered tracks and turns the resulting pose into quads. Each
 * update() moves the track clocks through advance(), which also starts queued entries and notes
 * finished passes; it then applies the pose and tells the listener. pose() rebuilds bone
 * transforms, slot colours and attachments from the setup values and the current animations. The
 * lookups and collectQuads() call posed() before reading those shared results, which are written
 * from const methods.
 */
#include "engine/skeleton_animation.h"

#include "engine/assets.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/quads.h"
#include "skeleton_pose.h"

namespace eng {

namespace {
// Frame times arrive as floats of whole microseconds; a pass that ends
// within this margin counts as ended so that N frames of 1/N s make one second.
constexpr double kEndMargin = 1e-5;
// Bounds the passes handled in one update (a huge dt on a tiny loop).
constexpr int kMaxStepsPerUpdate = 256;
}  // namespace

RefPtr<SkeletonAnimation> SkeletonAnimation::createWithData(RefPtr<SkeletonData> data) {
    return RefPtr<SkeletonAnimation>(new SkeletonAnimation(std::move(data)));
}

RefPtr<SkeletonAnimation> SkeletonAnimation::createWithFiles(std::string_view jsonFile, std::string_view atlasFile,
                                                             float scale) {
    // The load result is not tested here: a node without skeleton data is allowed, and the methods
    // below check data_ before using it.
    auto loaded = SkeletonData::load(jsonFile, atlasFile, scale);
    return RefPtr<SkeletonAnimation>(new SkeletonAnimation(loaded.value));
}

SkeletonAnimation::SkeletonAnimation(RefPtr<SkeletonData> data) : data_(std::move(data)) {
    setAnchorPoint({0.5f, 0.5f});
    // The size comes from the setup pose, so it does not follow the limbs as the animation moves
    // them.
    if (data_) setContentSize(data_->setupBounds().size);
    applyPose();
}

void SkeletonAnimation::describe(nlohmann::json& out) const {
    Node::describe(out);
    if (data_) out["skeleton"] = data_->name();
    nlohmann::json tracks = nlohmann::json::object();
    // Keys are track numbers as text. An animation that has ended is still listed, because it
    // remains the track's current entry.
    for (const auto& [index, t] : tracks_)
        if (t.current.animation) tracks[std::to_string(index)] = t.current.animation->name;
    out["animation"] = std::move(tracks);
}

// Null means the request was refused and a report made, so callers just return false. The data
// check has to come before the lookup, which goes through data_.
const AnimationData* SkeletonAnimation::findOrReport(int track, std::string_view name) const {
    if (track < 0) {
        log::error("skeleton track " + std::to_string(track) + " for \"" + std::string(name) + "\": tracks start at 0");
        return nullptr;
    }
    if (!data_) {
        log::error("skeleton animation \"" + std::string(name) + "\" requested on a node without skeleton data");
        return nullptr;
    }
    const AnimationData* a = data_->findAnimation(name);
    // The same missing animation is asked for on every effect that uses it.
    if (!a) Assets::get().reportOnce("skeleton " + data_->name() + ": no animation \"" + std::string(name) + "\"");
    return a;
}

void SkeletonAnimation::start(Track& t, const Entry& e) {
    t.current = e;
    t.time = 0;
    t.waited = 0;
    t.ended = false;
}

// Replaces whatever the track is playing and drops its queue; the interrupted animation is not
// reported as complete. An unknown name leaves the track as it was.
bool SkeletonAnimation::setAnimation(int track, std::string_view name, bool loop) {
    const AnimationData* a = findOrReport(track, name);
    if (!a) return false;
    // Indexing creates the track if it is new, so it waits until the lookup has succeeded.
    Track& t = tracks_[track];
    t.queue.clear();
    start(t, {a, loop, 0});
    applyPose();
    return true;
}

// The delay runs from the end of the entry before it, not from this call. A looping animation
// ahead of it finishes its present pass and then gives way, since advance() repeats a loop only
// while the queue is empty.
bool SkeletonAnimation::addAnimation(int track, std::string_view name, bool loop, float delay) {
    const AnimationData* a = findOrReport(track, name);
    if (!a) return false;
    Track& t = tracks_[track];
    Entry e{a, loop, std::max(0.0f, delay)};
    // On a track that has played nothing there is no end to wait for: an entry without delay
    // starts at once, and one with a delay counts from zero.
    if (!t.current.animation && t.queue.empty()) {
        if (e.delay <= 0) {
            start(t, e);
            applyPose();
            return true;
        }
        t.waited = 0;
    }
    t.queue.push_back(e);
    return true;
}

// The bones and slots this track was driving fall back to their setup values, or to what another
// track gives them.
void SkeletonAnimation::clearTrack(int track) {
    tracks_.erase(track);
    applyPose();
}

void SkeletonAnimation::clearTracks() {
    tracks_.clear();
    applyPose();
}

std::string SkeletonAnimation::currentAnimation(int track) const {
    auto it = tracks_.find(track);
    if (it == tracks_.end() || !it->second.current.animation) return {};
    return it->second.current.animation->name;
}

float SkeletonAnimation::trackTime(int track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() ? 0.0f : float(it->second.time);
}

// Spends dt across as many pass ends and delays as it covers, carrying the rest forward. With a 1
// s loop at 0.9 and dt 0.3, the first 0.1 completes the pass and the clock goes on to 0.2.
void SkeletonAnimation::advance(int index, Track& t, float dt, std::vector<std::pair<int, std::string>>& done) {
    double remaining = dt;
    // If the step limit is reached, the time still remaining is dropped.
    for (int step = 0; step < kMaxStepsPerUpdate; ++step) {
        if (!t.current.animation || t.ended) {
            // Nothing playing: wait out the first queued entry's delay.
            if (t.queue.empty()) return;
            // Time spent with an empty queue is not added to `waited`, so an entry added long
            // after the last one ended still waits its full delay. With a delay of 0.5 and 0.3
            // waited, 0.2 is needed.
            double need = t.queue.front().delay - t.waited;
            if (remaining + kEndMargin < need) {
                t.waited += remaining;
                return;
            }
            // The margin can accept a wait a hair longer than the time left, so the result is held
            // at zero.
            remaining = std::max(0.0, remaining - std::max(0.0, need));
            // Copied out first, because the erase destroys the queue's front element.
            Entry next = t.queue.front();
            t.queue.erase(t.queue.begin());
            start(t, next);
            continue;
        }
        double duration = t.current.animation->duration;
        if (t.time + remaining + kEndMargin < duration) {
            t.time += remaining;
            return;
        }
        remaining = std::max(0.0, remaining - (duration - t.time));
        // Completions are gathered here and delivered by update() later, as a listener may change
        // tracks_ while it is being walked.
        done.emplace_back(index, t.current.animation->name);
        if (t.current.loop && t.queue.empty()) {
            t.time = 0;
            // A zero-length loop completes once per frame, not forever.
            if (duration <= 0) return;
            continue;
        }
        // A finished animation holds its last pose. The loop then goes round again, so leftover
        // time counts towards the next entry's delay, which is measured from this point.
        t.time = duration;
        t.ended = true;
        t.waited = 0;
    }
}

void SkeletonAnimation::update(float dt) {
    if (!data_ || tracks_.empty()) return;
    RefPtr<Node> keep(this);  // a listener may remove this node from its parent
    std::vector<std::pair<int, std::string>> done;
    float scaled = dt * timeScale_;
    if (!(scaled > 0)) return;  // paused (time scale 0), or a bad frame time
    if (isIdle()) return;       // every track holds its pose: nothing to advance, and the pose stands
    for (auto& [index, t] : tracks_) advance(index, t, scaled, done);
    // The pose is applied before any listener runs, so a listener that asks for a bone or slot
    // sees this frame's result.
    applyPose();
    if (!onComplete_) return;
    CompleteListener listener = onComplete_;  // the listener may replace itself
    for (const auto& [track, name] : done) listener(track, name);
}

// A looping animation with nothing queued never sets `ended`, so its track is never idle. A queued
// entry also keeps the node busy, since its delay must still run down.
bool SkeletonAnimation::isIdle() const {
    if (!data_ || !(timeScale_ > 0)) return true;
    for (const auto& [index, t] : tracks_)
        if ((t.current.animation && !t.ended) || !t.queue.empty()) return false;
    return true;
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Builds the whole pose afresh from the setup values. Tracks do not blend: where two drive the
// same property, the one visited later overwrites the other.
void SkeletonAnimation::pose() const {
    poseStale_ = false;
    if (!data_) return;
    const auto& bones = data_->bones();
    const auto& slots = data_->slots();
    // A skeleton drawn is posed every frame: the bones' working pose is one
    // buffer per thread, not an allocation each time.
    thread_local std::vector<fx::BonePose> working;
    // Clearing keeps the vector's capacity, which is what makes the buffer reusable.
    working.clear();
    for (const auto& b : bones) working.push_back(fx::setupPose(b));
    slotColor_.resize(slots.size());
    slotAttachment_.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slotColor_[i] = slots[i].color;
        slotAttachment_[i] = slots[i].attachment;
    }
    for (const auto& [index, t] : tracks_) {
        const AnimationData* a = t.current.animation;
        if (!a) continue;
        float time = float(t.time);
        for (const auto& tl : a->bones) {
            const BoneData& setup = bones[size_t(tl.bone)];
            fx::BonePose& p = working[size_t(tl.bone)];
            float v[2];
            if (!tl.translate.empty()) {
                sampleKeys(tl.translate, time, 2, v);
                // Translation and rotation keys are offsets from the setup value: a setup x of 10
                // and a key of 3 give 13.
                p.x = setup.x + v[0];
                p.y = setup.y + v[1];
            }
            if (!tl.rotate.empty()) {
                sampleKeys(tl.rotate, time, 1, v);
                p.rotation = setup.rotation + v[0];
            }
            if (!tl.scale.empty()) {
                sampleKeys(tl.scale, time, 2, v);
                // Scale keys are factors, so a setup scale of 2 with a key of 0.5 gives 1.
                p.scaleX = setup.scaleX * v[0];
                p.scaleY = setup.scaleY * v[1];
            }
        }
        for (const auto& tl : a->slots) {
            size_t s = size_t(tl.slot);
            if (!tl.color.empty()) {
                float c[4];
                sampleKeys(tl.color, time, 4, c);
                // Clamping comes before the added half, so 127.6 becomes 128 and the top value is
                // 255.5, which truncates to 255 and still fits a byte.
                auto ch = [](float x) { return uint8_t(std::clamp(x, 0.0f, 255.0f) + 0.5f); };
                // Colour keys replace the setup colour; they are not multiplied with it.
                slotColor_[s] = {ch(c[0]), ch(c[1]), ch(c[2]), ch(c[3])};
            }
            if (!tl.attachment.empty())
                slotAttachment_[s] = sampleAttachment(tl.attachment, time, slots[s].attachment);
        }
    }
    // Runs once after all the tracks, so the world transforms are built from the finished working
    // pose.
    fx::boneWorld(bones, working, boneWorld_);
}

// boneWorld_ is filled by pose(), so the pose has to be current before it is indexed. An unknown
// bone or a node without data gives a default transform.
Affine SkeletonAnimation::boneTransform(std::string_view bone) const {
    posed();
    int i = data_ ? data_->findBone(bone) : -1;
    return i < 0 ? Affine{} : boneWorld_[size_t(i)];
}

Color4 SkeletonAnimation::slotColor(std::string_view slot) const {
    posed();
    int i = data_ ? data_->findSlot(slot) : -1;
    return i < 0 ? Color4{} : slotColor_[size_t(i)];
}

std::string SkeletonAnimation::slotAttachment(std::string_view slot) const {
    posed();
    int i = data_ ? data_->findSlot(slot) : -1;
    // A negative attachment index means the slot shows nothing. Testing `i` first keeps a missing
    // slot's -1 from being used as an index.
    if (i < 0 || slotAttachment_[size_t(i)] < 0) return {};
    return data_->slots()[size_t(i)].attachments[size_t(slotAttachment_[size_t(i)])].name;
}

void SkeletonAnimation::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    if (!data_) return;
    posed();
    // Skeleton origin at the anchor point, i.e. at the node's position.
    Size size = contentSize();
    Vec2 anchor = anchorPoint();
    // With a width of 200 and an anchor of 0.5, the skeleton's origin lies 100 units into the
    // node's content.
    Affine origin{1, 0, 0, 1, anchor.x * size.width, anchor.y * size.height};
    Affine base = world * origin;
    Color3 tint = color();
    const auto& slots = data_->slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        int ai = slotAttachment_[i];
        if (ai < 0) continue;
        const AttachmentData& att = slots[i].attachments[size_t(ai)];
        Color4 sc = slotColor_[i];
        // Adding 127 rounds to the nearest value: 3 tinted by 128 is 384 / 255, about 1.5, and
        // gives 2 where plain division would give 1.
        Color3 rgb{uint8_t((sc.r * tint.r + 127) / 255), uint8_t((sc.g * tint.g + 127) / 255),
                   uint8_t((sc.b * tint.b + 127) / 255)};
        Color4 c = quadColor(rgb, opacity, sc.a);
        if (c.a == 0) continue;
        // Read from the right: attachment to bone, bone to skeleton, then skeleton to world. The
        // order cannot be swapped.
        Affine m = base * boneWorld_[size_t(slots[i].bone)] * fx::attachmentLocal(att);
        addFrameQuad(out, m, fx::attachmentRect(att), *att.frame, c, slots[i].blend);
    }
}

}  // namespace eng
