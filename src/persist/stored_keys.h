#pragma once
// Every key the game keeps in the engine's key-value store. Readers pass
// the default of their own use at each read; the first-run table is here.
#include <cstdint>
#include <string>

namespace eng {
class KeyValueStore;
}

namespace keys {

inline constexpr const char* kFirst = "first";
inline constexpr const char* kHighScore = "high_score";
inline constexpr const char* kGold = "gold_num";
inline constexpr const char* kItemStock[3] = {"item1_num", "item2_num", "item3_num"};
inline constexpr const char* kLives = "life_now";
inline constexpr const char* kUnlockedLevel = "level_now";
inline constexpr const char* kLifeClock = "time_last";
inline constexpr const char* kMusicOn = "music_on";
inline constexpr const char* kSoundOn = "sound_on";
inline constexpr const char* kDoubleOn = "double_on";
inline constexpr const char* kSaved = "issave";
inline constexpr const char* kPatternsGuided = "is_patterns_guided";
inline constexpr const char* kTribbleGuided = "is_tribble_guided";

// Saved-level keys.
inline constexpr const char* kScore = "score";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kTarget = "target";
inline constexpr const char* kLastTarget = "last_target";
inline constexpr const char* kReviveTime = "revive_time";
inline constexpr const char* kItemUses[3] = {"shop_item1_item", "shop_item2_item", "shop_item3_item"};
inline constexpr const char* kPatterns[5] = {"rune_0", "rune_1", "rune_2", "rune_3", "rune_4"};

// The store every key lives in: the director's, or, when none is open, one
// kept in memory only (reported once) so the game still runs.
eng::KeyValueStore& store();

inline constexpr int kFirstCell = 1;
inline constexpr int kLastCell = 100;
// The value of a cell with no block.
inline constexpr int kEmptyCell = 1000;
// "1001" for cell 1 .. "1100" for cell 100: the cell's block tag as text.
std::string cellKey(int cell);

// Milliseconds since 1970 as the life clock keeps them: whole seconds times
// 1000 plus the microseconds' whole milliseconds.
double wallClockMillis(int64_t nowMicros);

// Writes the values of a fresh installation, in their fixed order ("first"
// last written false, the cells empty). No flush: they become durable with
// the next flush of any key.
void writeFirstRunValues(eng::KeyValueStore& store, double nowMillis);

// True the first time the game starts on this store ("first" absent or true).
bool isFirstRun(const eng::KeyValueStore& store);

// Stores `score` as the high score and flushes when it beats the stored one
// (absent reads 0); true when it did.
bool raiseHighScore(eng::KeyValueStore& store, int score);

}  // namespace keys
