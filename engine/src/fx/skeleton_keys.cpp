// Keyframe sampling shared by every skeleton timeline.
#include <algorithm>

#include "engine/skeleton_data.h"

namespace eng {

// Computes timeline values at a given time from keys that must be sorted by time. sampleKeys finds
// the keys on either side, bends the fraction between them with applyEase and blends each channel,
// while sampleAttachment holds one key until the next.
float applyEase(KeyEase ease, float u) {
    switch (ease) {
        case KeyEase::Linear: return u;
        case KeyEase::In: return u * u;
        case KeyEase::Out: return 1 - (1 - u) * (1 - u);
        case KeyEase::InOut: return u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
        case KeyEase::Stepped: return u < 1 ? 0.0f : 1.0f;
    }
    return u;
}

void sampleKeys(const std::vector<Keyframe>& keys, float time, int channels, float* out) {
    // With no keys `out` is left alone, so the caller's values stand.
    if (keys.empty()) return;
    // First key after `time`; keys are sorted by time.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    if (next == keys.begin() || next == keys.end()) {
        const Keyframe& k = next == keys.begin() ? keys.front() : keys.back();
        for (int c = 0; c < channels; ++c) out[c] = k.value[c];
        return;
    }
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float span = b.time - a.time;
    float u = span > 0 ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 1.0f;
    // The later key's ease shapes the stretch. From 0 at time 1 to 10 at time 3, time 1.5 gives u
    // 0.25; In makes it 0.0625, so the result is 0.625.
    u = applyEase(b.ease, u);
    for (int c = 0; c < channels; ++c) out[c] = a.value[c] + (b.value[c] - a.value[c]) * u;
}

int sampleAttachment(const std::vector<AttachmentKey>& keys, float time, int fallback) {
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AttachmentKey& k) { return t < k.time; });
    // No key has been reached yet.
    if (next == keys.begin()) return fallback;
    return (next - 1)->attachment;
}

int SlotData::findAttachment(std::string_view n) const {
    for (size_t i = 0; i < attachments.size(); ++i)
        if (attachments[i].name == n) return int(i);
    return -1;
}

}  // namespace eng
