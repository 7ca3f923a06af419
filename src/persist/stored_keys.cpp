/*
 * Gives access to the key-value store and holds the helpers that build cell keys, convert the
 * clock, set up a first run and raise the high score.
 */
#include "persist/stored_keys.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/store.h"

namespace keys {

eng::KeyValueStore& store() {
    // The director is asked at each call, so a store opened later replaces the memory one from
    // then on.
    if (auto* s = eng::Director::get().store()) return *s;
    static eng::KeyValueStore memoryOnly("");
    static bool reported = false;
    if (!reported) {
        eng::log::warning("no key-value store is open; values are kept in memory only");
        reported = true;
    }
    return memoryOnly;
}

std::string cellKey(int cell) { return std::to_string(1000 + cell); }

// 1234567 microseconds split into 1 second and 234567, giving 1000 + 234 = 1234; the remaining 567
// are dropped.
double wallClockMillis(int64_t nowMicros) {
    int64_t seconds = nowMicros / 1000000;
    int64_t micros = nowMicros % 1000000;
    return static_cast<double>(seconds * 1000 + micros / 1000);
}

bool isFirstRun(const eng::KeyValueStore& store) { return store.getBool(kFirst, true); }

bool raiseHighScore(eng::KeyValueStore& store, int score) {
    // An equal score counts as not beaten, so nothing is written or flushed.
    if (store.getInt(kHighScore, 0) >= score) return false;
    store.setInt(kHighScore, score);
    store.flush();
    return true;
}

void writeFirstRunValues(eng::KeyValueStore& s, double nowMillis) {
    s.setBool(kFirst, false);
    s.setInt(kHighScore, 0);
    s.setInt(kGold, 10);
    for (const char* k : kItemStock) s.setInt(k, 0);
    s.setInt(kLives, 5);
    s.setInt(kUnlockedLevel, 1);
    s.setBool(kMusicOn, true);
    s.setBool(kSoundOn, true);
    s.setBool(kDoubleOn, false);
    s.setDouble(kLifeClock, nowMillis);
    s.setBool(kSaved, false);
    s.setBool(kPatternsGuided, false);
    s.setBool(kTribbleGuided, false);
    for (int c = kFirstCell; c <= kLastCell; ++c) s.setInt(cellKey(c), kEmptyCell);
}

}  // namespace keys
