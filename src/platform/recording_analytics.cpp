/*
 * Turns each analytics call into a JSON object and hands it to record(), which writes it to the
 * log first and then keeps it in memory within the kept_ limit. A log that cannot be written does
 * not stop the in-memory part.
 */
#include "platform/recording_analytics.h"

#include "engine/log.h"

RecordingAnalytics::RecordingAnalytics(const std::string& logPath) {
    log_.open(logPath, std::ios::app);
    if (!log_) eng::log::error("analytics log " + logPath + ": cannot open for writing");
}

void RecordingAnalytics::record(nlohmann::json call) {
    // A stream that was never opened still tests true, so the first call tries a write, which
    // fails and sets the error state; later calls skip this block.
    if (log_) {
        log_ << call.dump() << '\n';
        log_.flush();
    }
    // Without this return, a limit of 0 would reach the erase below with an empty array.
    if (kept_ == 0) return;
    if (calls_.size() >= kept_) calls_.erase(calls_.begin());
    calls_.push_back(std::move(call));
}

void RecordingAnalytics::setKept(size_t n) {
    kept_ = n;
    // Drops from the front: with 5 calls held and n = 2, the first 3 go.
    if (calls_.size() > n) calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(calls_.size() - n));
}

void RecordingAnalytics::start(const std::string& appKey, const std::string& channel) {
    started_ = true;
    // The key identifies the application to the service: it stays out of the
    // record; only whether one was given is kept.
    record({{"call", "start"}, {"channel", channel}, {"keyGiven", !appKey.empty()}});
}

void RecordingAnalytics::setLogEnabled(bool on) { record({{"call", "setLogEnabled"}, {"on", on}}); }

void RecordingAnalytics::installFrameHook() {
    // The real client wants one hook for the process: a second install is recorded but ignored.
    record({{"call", "installFrameHook"}, {"first", !frameHook_}});
    // Set after the record, whose "first" reads the flag: true for the first install, false for
    // later ones.
    frameHook_ = true;
}

void RecordingAnalytics::onBackground() { record({{"call", "background"}}); }
void RecordingAnalytics::onForeground() { record({{"call", "foreground"}}); }
void RecordingAnalytics::setPlayerLevel(int level) { record({{"call", "setPlayerLevel"}, {"level", level}}); }
void RecordingAnalytics::startLevel(const std::string& n) { record({{"call", "startLevel"}, {"level", n}}); }
void RecordingAnalytics::finishLevel(const std::string& n) { record({{"call", "finishLevel"}, {"level", n}}); }
void RecordingAnalytics::failLevel(const std::string& n) { record({{"call", "failLevel"}, {"level", n}}); }

void RecordingAnalytics::event(const std::string& id, const std::optional<std::string>& text) {
    nlohmann::json c = {{"call", "event"}, {"id", id}};
    // Left out when there is no text, so the record tells an absent text from an empty one.
    if (text) c["text"] = *text;
    record(std::move(c));
}

void RecordingAnalytics::purchase(const std::string& item, int amount, double price) {
    record({{"call", "purchase"}, {"item", item}, {"amount", amount}, {"price", price}});
}

void RecordingAnalytics::use(const std::string& item, int amount, double price) {
    record({{"call", "use"}, {"item", item}, {"amount", amount}, {"price", price}});
}
