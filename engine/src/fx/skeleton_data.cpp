// Parsing of "morlo-skeleton 1" files against their atlas.
#include "engine/skeleton_data.h"

#include <algorithm>
#include <cfloat>

#include "fx_json.h"
#include "skeleton_pose.h"

namespace eng {

using nlohmann::json;
using fx::inQuotes;

// Turns the text of a skeleton file into a SkeletonData whose names have become indices or frame
// pointers. One parser serves one text: run() reads bones, slots, attachments, setup attachments
// and animations in that order, since each stage looks up names the earlier ones stored. The
// helpers report trouble through in_, whose failed state stops the later stages, so mostly they
// return nothing. At the end the setup pose is measured for its bounds. SkeletonData::parse checks
// the scale before it starts a parser, and load fetches the atlas and the text first.
class SkeletonParser {
public:
    // The atlas is held by reference, so it has to outlive the parser; parse() uses the parser
    // within a single expression.
    SkeletonParser(std::string_view text, std::string_view name, const Atlas& atlas, float scale)
        : in_(text, name), atlas_(atlas), scale_(scale) {}

    Result<RefPtr<SkeletonData>> run() {
        Result<RefPtr<SkeletonData>> r;
        RefPtr<SkeletonData> data(new SkeletonData);
        // data_ is a plain pointer for the helpers; the RefPtr above keeps the object alive while
        // they fill it.
        data_ = data.get();
        data_->name_ = in_.name();
        data_->atlas_ = atlas_;
        json doc = in_.document("morlo-skeleton 1");
        // Each stage is guarded separately because the stages return void and leave their failure
        // in in_.
        if (!in_.failed()) parseBones(doc);
        if (!in_.failed()) parseSlots(doc);
        if (!in_.failed()) parseAttachments(doc);
        if (!in_.failed()) resolveSetupAttachments();
        if (!in_.failed()) parseAnimations(doc);
        // On failure only the error is set. The half-filled data is never handed out and goes away
        // with its RefPtr.
        if (in_.failed()) {
            r.error = in_.error();
            return r;
        }
        // Needs complete bones and slots with resolved setup attachments, so it can only run after
        // the stages above.
        computeBounds();
        r.value = data;
        return r;
    }

private:
    // Every named entry is a JSON object; anything else names its owner.
    bool requireObject(const json& v, const std::string& where) {
        if (v.is_object()) return true;
        in_.fail(where + " must be an object");
        return false;
    }

    // Stores bones in file order and demands that a parent comes before its children. A parent
    // index is therefore lower than the bone's own, which boneWorld relies on to finish in one
    // pass.
    void parseBones(const json& doc) {
        auto it = doc.find("bones");
        if (it == doc.end() || !it->is_array() || it->empty()) {
            in_.fail("\"bones\" must be a non-empty array", "bones");
            return;
        }
        for (size_t i = 0; i < it->size() && !in_.failed(); ++i) {
            const json& b = (*it)[i];
            std::string where = "bone " + std::to_string(i);
            if (!requireObject(b, where)) return;
            BoneData bone;
            if (!in_.string(b, "name", bone.name, where)) return;
            // The index names the bone in messages until its name is known; from here on the name
            // is used.
            if (bone.name.empty()) return in_.fail(where + ": needs a non-empty \"name\"", "bones");
            where = "bone " + inQuotes(bone.name);
            // The bone is added only at the end of the loop, so this finds earlier bones only. For
            // the same reason a bone that names itself as parent is reported as unknown.
            if (data_->findBone(bone.name) >= 0) return in_.fail(where + ": defined twice", bone.name);
            std::string parent;
            if (!in_.string(b, "parent", parent, where, true)) return;
            // With no parent name, bone.parent keeps its default. With bones "root" and then "arm"
            // under "root", arm gets parent 0.
            if (!parent.empty()) {
                bone.parent = data_->findBone(parent);
                if (bone.parent < 0)
                    return in_.fail(where + ": unknown parent " + inQuotes(parent) + " (parents are listed first)",
                                    bone.name);
            }
            if (!in_.number(b, "x", bone.x, where) || !in_.number(b, "y", bone.y, where) ||
                !in_.number(b, "rotation", bone.rotation, where) || !in_.number(b, "scaleX", bone.scaleX, where) ||
                !in_.number(b, "scaleY", bone.scaleY, where))
                return;
            // Only the offsets take the load scale. Scaling scaleX and scaleY as well would
            // multiply down the bone chain and enlarge children more than once.
            bone.x *= scale_;
            bone.y *= scale_;
            data_->bones_.push_back(std::move(bone));
        }
    }

    // Slots are optional, but each one needs a bone that is already stored. Their order in the
    // array becomes their index, which animations and setupNames_ use.
    void parseSlots(const json& doc) {
        auto it = doc.find("slots");
        if (it == doc.end()) return;
        if (!it->is_array()) return in_.fail("\"slots\" must be an array", "slots");
        for (size_t i = 0; i < it->size() && !in_.failed(); ++i) {
            const json& s = (*it)[i];
            std::string where = "slot " + std::to_string(i);
            if (!requireObject(s, where)) return;
            SlotData slot;
            if (!in_.string(s, "name", slot.name, where)) return;
            if (slot.name.empty()) return in_.fail(where + ": needs a non-empty \"name\"", "slots");
            where = "slot " + inQuotes(slot.name);
            if (data_->findSlot(slot.name) >= 0) return in_.fail(where + ": defined twice", slot.name);
            std::string bone;
            if (!in_.string(s, "bone", bone, where)) return;
            slot.bone = data_->findBone(bone);
            if (slot.bone < 0) return in_.fail(where + ": unknown bone " + inQuotes(bone), slot.name);
            std::string attachment;
            if (!in_.string(s, "attachment", attachment, where, true)) return;
            // The attachments are not parsed yet, so the name is parked here for
            // resolveSetupAttachments. Empty names are pushed too, which keeps setupNames_[i] in
            // step with slots_[i]; an error between here and the push of the slot ends the parse.
            setupNames_.push_back(attachment);
            // The colour is read only when present, so a slot without one keeps the default of
            // SlotData.
            if (auto c = s.find("color"); c != s.end() && !in_.color(*c, slot.color, where)) return;
            std::string blend = "normal";
            if (!in_.string(s, "blend", blend, where)) return;
            if (blend == "additive") {
                slot.blend = BlendMode::Additive;
            } else if (blend != "normal") {
                return in_.fail(where + ": \"blend\" must be \"normal\" or \"additive\"", blend);
            }
            data_->slots_.push_back(std::move(slot));
        }
    }

    // Fills the attachment lists of the slots, keyed by slot name and then by attachment name. The
    // JSON object is walked in its own key order, and that order fixes the indices that setup
    // attachments and attachment keys refer to.
    void parseAttachments(const json& doc) {
        auto it = doc.find("attachments");
        if (it == doc.end()) return;
        if (!requireObject(*it, "\"attachments\"")) return;
        for (auto s = it->begin(); s != it->end() && !in_.failed(); ++s) {
            int slotIndex = data_->findSlot(s.key());
            if (slotIndex < 0) return in_.fail("attachments: unknown slot " + inQuotes(s.key()), s.key());
            if (!requireObject(s.value(), "attachments of slot " + inQuotes(s.key()))) return;
            SlotData& slot = data_->slots_[size_t(slotIndex)];
            for (auto a = s.value().begin(); a != s.value().end() && !in_.failed(); ++a) {
                std::string where = "attachment " + inQuotes(s.key() + "/" + a.key());
                if (!requireObject(a.value(), where)) return;
                AttachmentData att;
                att.name = a.key();
                // The region defaults to the attachment's own name; "region" is needed only when
                // the two differ, for example when two attachments share a picture.
                att.region = a.key();
                if (!in_.string(a.value(), "region", att.region, where)) return;
                SpriteFrame* frame = atlas_.find(att.region);
                if (!frame)
                    return in_.fail(where + ": region " + inQuotes(att.region) + " is not in atlas " + atlas_.name,
                                    att.region);
                att.frame = frame;
                // The frame size is the default that "w" and "h" may replace, so it has to be set
                // before they are read.
                att.width = frame->size().width;
                att.height = frame->size().height;
                if (!in_.number(a.value(), "x", att.x, where) || !in_.number(a.value(), "y", att.y, where) ||
                    !in_.number(a.value(), "rotation", att.rotation, where) ||
                    !in_.number(a.value(), "w", att.width, where) || !in_.number(a.value(), "h", att.height, where))
                    return;
                // Zero is accepted as a size; only negative values are refused.
                if (att.width < 0 || att.height < 0) return in_.fail(where + ": negative size", a.key());
                // Scaling comes last so that it covers both sizes given in the file and those
                // taken from the frame. A 64 by 32 frame with "w" 100 and scale 0.5 ends up 50 by
                // 16.
                att.x *= scale_;
                att.y *= scale_;
                att.width *= scale_;
                att.height *= scale_;
                slot.attachments.push_back(std::move(att));
            }
        }
    }

    // Turns the parked names into indices within each slot's own attachments. It must follow
    // parseAttachments, or every non-empty name would be unknown.
    void resolveSetupAttachments() {
        for (size_t i = 0; i < data_->slots_.size(); ++i) {
            SlotData& slot = data_->slots_[i];
            const std::string& want = setupNames_[i];
            // No name means nothing is shown in the setup pose: the index keeps its default, and
            // computeBounds skips slots whose index is negative.
            if (want.empty()) continue;
            slot.attachment = slot.findAttachment(want);
            if (slot.attachment < 0)
                return in_.fail("slot " + inQuotes(slot.name) + ": unknown attachment " + inQuotes(want), want);
        }
    }

    // A key without "ease" is linear. The ease belongs to the key being approached, since
    // sampleKeys applies the ease of the later key of a pair.
    bool parseEase(const json& key, KeyEase& out, const std::string& where) {
        std::string ease = "linear";
        if (!in_.string(key, "ease", ease, where)) return false;
        static const std::pair<const char*, KeyEase> kEases[] = {{"linear", KeyEase::Linear},
                                                                 {"in", KeyEase::In},
                                                                 {"out", KeyEase::Out},
                                                                 {"inout", KeyEase::InOut},
                                                                 {"stepped", KeyEase::Stepped}};
        for (const auto& [word, e] : kEases) {
            if (ease == word) {
                out = e;
                return true;
            }
        }
        // The words are spelled out again in this message, so a new ease has to be added to the
        // table and here.
        in_.fail(where + ": unknown ease " + inQuotes(ease) + " (linear, in, out, inout, stepped)", ease);
        return false;
    }

    // Checks a key's time and that keys come in time order; tracks the
    // latest key for the default duration.
    bool keyTime(const json& key, float previous, float& t, const std::string& where) {
        if (!key.is_object()) {
            in_.fail(where + " must be an object");
            return false;
        }
        auto it = key.find("t");
        if (it == key.end()) {
            in_.fail(where + ": needs a time \"t\"");
            return false;
        }
        // Starts below the accepted range, so a time that was left unset would end in the error
        // for negative times and not pass as 0.
        t = -1;
        if (!in_.number(key, "t", t, where)) return false;
        if (t < 0) {
            in_.fail(where + ": negative time");
            return false;
        }
        // Equal times are allowed and make a jump: with two keys at time 1, sampling at 1 already
        // gives the second one's value.
        if (t < previous) {
            in_.fail(where + ": keys must be in time order");
            return false;
        }
        // Collected over all timelines of one animation; parseAnimations resets it for each
        // animation.
        lastKey_ = std::max(lastKey_, t);
        return true;
    }

    // Walks a list of keys: it must be an array, each key an object with a
    // time not before the previous one. `body(key, time, where)` reads the
    // rest of a key and returns false once it has reported an error.
    template <class Body>
    bool forEachKey(const json& list, const std::string& where, Body body) {
        if (!list.is_array()) {
            in_.fail(where + " must be an array of keys");
            return false;
        }
        // Times are never negative, so 0 lets the first key sit anywhere. An empty array passes as
        // well and leaves an empty timeline, which sampleKeys treats as "change nothing".
        float previous = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string kw = where + " key " + std::to_string(i);
            float t = 0;
            if (!keyTime(list[i], previous, t, kw)) return false;
            previous = t;
            // The body runs after the time has been checked, so keys reach the output already
            // sorted, as the binary search in sampling requires.
            if (!body(list[i], t, kw)) return false;
        }
        return true;
    }

    // A list of numeric keys: `fields` name the channels and their defaults.
    bool parseKeys(const json& list, const std::string& where, std::initializer_list<std::pair<const char*, float>> fields,
                   float factor, std::vector<Keyframe>& out) {
        // The lambda borrows the arguments by reference, which is fine because forEachKey calls it
        // only before returning.
        return forEachKey(list, where, [&](const json& k, float t, const std::string& kw) {
            Keyframe key;
            key.time = t;
            int c = 0;
            for (const auto& [field, dflt] : fields) {
                // Channels are filled in the order of `fields`, so the caller's order decides
                // which value[] entry is x and which is y. The list must not be longer than
                // Keyframe::value.
                key.value[c] = dflt;
                if (!in_.number(k, field, key.value[c], kw)) return false;
                // The factor also hits the default. That does no harm to translate, whose defaults
                // are 0, while scale, with a default of 1, is read with factor 1.
                key.value[c] *= factor;
                ++c;
            }
            if (!parseEase(k, key.ease, kw)) return false;
            out.push_back(key);
            return true;
        });
    }

    // Reads the timelines of each animated bone. Bones the animation does not mention get no entry
    // at all.
    void parseBoneTimelines(const json& bones, AnimationData& anim, const std::string& where) {
        if (!requireObject(bones, where + " \"bones\"")) return;
        for (auto b = bones.begin(); b != bones.end() && !in_.failed(); ++b) {
            BoneTimelines tl;
            tl.bone = data_->findBone(b.key());
            std::string bw = where + " bone " + inQuotes(b.key());
            if (tl.bone < 0) return in_.fail(where + ": unknown bone " + inQuotes(b.key()), b.key());
            if (!requireObject(b.value(), bw)) return;
            for (auto t = b.value().begin(); t != b.value().end(); ++t) {
                std::string tw = bw + " " + t.key();
                bool ok = true;
                if (t.key() == "translate") {
                    // Translation is a length and takes the same load scale as the bone offsets;
                    // angles and scale factors do not. With scale 0.5 a key of x 20 is stored as
                    // 10.
                    ok = parseKeys(t.value(), tw, {{"x", 0.f}, {"y", 0.f}}, scale_, tl.translate);
                } else if (t.key() == "rotate") {
                    ok = parseKeys(t.value(), tw, {{"angle", 0.f}}, 1, tl.rotate);
                } else if (t.key() == "scale") {
                    // An axis left out defaults to 1 here, not 0, so a key with only "x" does not
                    // flatten the bone.
                    ok = parseKeys(t.value(), tw, {{"x", 1.f}, {"y", 1.f}}, 1, tl.scale);
                } else {
                    return in_.fail(bw + ": unknown timeline " + inQuotes(t.key()) + " (translate, rotate, scale)",
                                    t.key());
                }
                if (!ok) return;
            }
            // Added only once all its timelines have been read without error.
            anim.bones.push_back(std::move(tl));
        }
    }

    void parseSlotTimelines(const json& slots, AnimationData& anim, const std::string& where) {
        if (!requireObject(slots, where + " \"slots\"")) return;
        for (auto s = slots.begin(); s != slots.end() && !in_.failed(); ++s) {
            SlotTimelines tl;
            tl.slot = data_->findSlot(s.key());
            std::string sw = where + " slot " + inQuotes(s.key());
            if (tl.slot < 0) return in_.fail(where + ": unknown slot " + inQuotes(s.key()), s.key());
            if (!requireObject(s.value(), sw)) return;
            // This reference stays valid because slots_ no longer grows once animations are being
            // parsed.
            const SlotData& slot = data_->slots_[size_t(tl.slot)];
            for (auto t = s.value().begin(); t != s.value().end(); ++t) {
                std::string tw = sw + " " + t.key();
                if (t.key() == "color") {
                    if (!parseColorKeys(t.value(), tw, tl.color)) return;
                } else if (t.key() == "attachment") {
                    if (!parseAttachmentKeys(t.value(), tw, slot, tl.attachment)) return;
                } else {
                    return in_.fail(sw + ": unknown timeline " + inQuotes(t.key()) + " (color, attachment)", t.key());
                }
            }
            anim.slots.push_back(std::move(tl));
        }
    }

    // Packs a colour into value[0] to value[3] as r, g, b, a, so that sampleKeys can blend it like
    // any other four channels. Unlike the numeric channels, "color" has no default and must be
    // there.
    bool parseColorKeys(const json& list, const std::string& where, std::vector<Keyframe>& out) {
        return forEachKey(list, where, [&](const json& k, float t, const std::string& kw) {
            Keyframe key;
            key.time = t;
            auto c = k.find("color");
            if (c == k.end()) {
                in_.fail(kw + ": needs \"color\"");
                return false;
            }
            Color4 col;
            if (!in_.color(*c, col, kw)) return false;
            key.value[0] = col.r;
            key.value[1] = col.g;
            key.value[2] = col.b;
            key.value[3] = col.a;
            if (!parseEase(k, key.ease, kw)) return false;
            out.push_back(key);
            return true;
        });
    }

    // Stores attachment keys as indices into this slot's list, so playback needs no name lookup.
    // They carry no ease, since sampleAttachment switches at the key's time without blending.
    bool parseAttachmentKeys(const json& list, const std::string& where, const SlotData& slot,
                             std::vector<AttachmentKey>& out) {
        return forEachKey(list, where, [&](const json& k, float t, const std::string& kw) {
            AttachmentKey key;
            key.time = t;
            if (k.find("name") == k.end()) {
                in_.fail(kw + ": needs \"name\" (an attachment or null)");
                return false;
            }
            std::string name;
            if (!in_.string(k, "name", name, kw, true)) return false;
            // An empty name skips the lookup and leaves the default index of AttachmentKey, which
            // stands for showing nothing. The key itself must still be present, so that a
            // forgotten name is reported.
            if (!name.empty()) {
                key.attachment = slot.findAttachment(name);
                if (key.attachment < 0) {
                    in_.fail(kw + ": unknown attachment " + inQuotes(name) + " of slot " + inQuotes(slot.name), name);
                    return false;
                }
            }
            out.push_back(key);
            return true;
        });
    }

    void parseAnimations(const json& doc) {
        auto it = doc.find("animations");
        if (it == doc.end()) return;
        if (!requireObject(*it, "\"animations\"")) return;
        for (auto a = it->begin(); a != it->end() && !in_.failed(); ++a) {
            std::string where = "animation " + inQuotes(a.key());
            if (!requireObject(a.value(), where)) return;
            AnimationData anim;
            anim.name = a.key();
            // Without this reset a short animation would inherit the length of a longer one read
            // before it.
            lastKey_ = 0;
            if (auto b = a.value().find("bones"); b != a.value().end()) parseBoneTimelines(*b, anim, where);
            // The timeline readers return void, so their failure is picked up from in_ before
            // going on.
            if (in_.failed()) return;
            if (auto s = a.value().find("slots"); s != a.value().end()) parseSlotTimelines(*s, anim, where);
            if (in_.failed()) return;
            // The last key's time is the default that "duration" may replace. With keys up to 1.5
            // and no "duration" the animation lasts 1.5; an animation without keys lasts 0.
            anim.duration = lastKey_;
            if (!in_.number(a.value(), "duration", anim.duration, where)) return;
            if (anim.duration < 0) return in_.fail(where + ": negative duration", a.key());
            data_->animations_.push_back(std::move(anim));
        }
    }

    // Measures the setup pose only; movement in animations does not widen the box. It uses the
    // same transform helpers as the animated pose, so both agree on where an attachment lies.
    void computeBounds() {
        std::vector<fx::BonePose> pose;
        for (const auto& b : data_->bones_) pose.push_back(fx::setupPose(b));
        std::vector<Affine> world;
        fx::boneWorld(data_->bones_, pose, world);
        // The limits start inside out, so the first corner replaces them all.
        float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
        for (const auto& slot : data_->slots_) {
            if (slot.attachment < 0) continue;
            const AttachmentData& a = slot.attachments[size_t(slot.attachment)];
            // Read from right to left: attachment space to bone space, then bone space to skeleton
            // space.
            Affine m = world[size_t(slot.bone)] * fx::attachmentLocal(a);
            Rect r = fx::attachmentRect(a);
            // All four corners are needed because rotation can make any of them the outermost. A
            // 10 by 4 attachment turned by 90 degrees at the origin covers about 4 by 10.
            for (Vec2 p : {Vec2{r.minX(), r.minY()}, Vec2{r.maxX(), r.minY()}, Vec2{r.maxX(), r.maxY()},
                           Vec2{r.minX(), r.maxY()}}) {
                Vec2 w = m.apply(p);
                minX = std::min(minX, w.x);
                minY = std::min(minY, w.y);
                maxX = std::max(maxX, w.x);
                maxY = std::max(maxY, w.y);
            }
        }
        // Still inside out means that no slot shows an attachment; setupBounds_ then keeps its
        // default.
        if (minX <= maxX) data_->setupBounds_ = {{minX, minY}, {maxX - minX, maxY - minY}};
    }

    fx::JsonReader in_;
    const Atlas& atlas_;
    float scale_;
    // Borrowed from the RefPtr in run() and set before any stage uses it.
    SkeletonData* data_ = nullptr;
    // Setup attachment names, one per slot and in the same order as slots_.
    std::vector<std::string> setupNames_;
    float lastKey_ = 0;
};

Result<RefPtr<SkeletonData>> SkeletonData::parse(std::string_view jsonText, std::string_view name, const Atlas& atlas,
                                                 float scale) {
    // Written as a negation so that NaN is refused too, as every comparison with NaN is false. The
    // upper limit also catches infinity.
    if (!(scale > 0) || scale > 1e3f) {
        Result<RefPtr<SkeletonData>> r;
        r.error = Assets::get().fail(name, "scale must be above 0 (got " + std::to_string(scale) + ")");
        return r;
    }
    return SkeletonParser(jsonText, name, atlas, scale).run();
}

// Loads the atlas before the text and stops at the first error, passing that message on unchanged.
// The atlas result lives until parse() returns, as the parser's reference requires.
Result<RefPtr<SkeletonData>> SkeletonData::load(std::string_view jsonFile, std::string_view atlasFile, float scale) {
    Result<RefPtr<SkeletonData>> r;
    auto atlas = loadAtlas(atlasFile);
    if (!atlas) {
        r.error = atlas.error;
        return r;
    }
    auto text = Assets::get().readText(jsonFile);
    if (!text) {
        r.error = text.error;
        return r;
    }
    return parse(text.value, jsonFile, atlas.value, scale);
}

// Linear search giving the index, or -1 when there is no such bone. The parser also calls it on
// the partly filled list to spot duplicates and unknown parents.
int SkeletonData::findBone(std::string_view n) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == n) return int(i);
    return -1;
}

int SkeletonData::findSlot(std::string_view n) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == n) return int(i);
    return -1;
}

// The pointer leads into animations_, so it is good only while this object lives and that list is
// unchanged.
const AnimationData* SkeletonData::findAnimation(std::string_view n) const {
    for (const auto& a : animations_)
        if (a.name == n) return &a;
    return nullptr;
}

}  // namespace eng
