#pragma once
// An analytics client for desktop and headless runs: keeps the calls as a
// record for state dumps (every one, unless told to keep fewer) and, when
// given a path, appends one JSON line per call to a log file. The
// application key is never kept or written.
#include <cstddef>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/analytics.h"

class RecordingAnalytics : public Analytics {
public:
    RecordingAnalytics() = default;
    // Opens `logPath` for appending; an unopenable path is reported once and
    // the client goes on recording in memory.
    explicit RecordingAnalytics(const std::string& logPath);

    void start(const std::string& appKey, const std::string& channel) override;
    void setLogEnabled(bool on) override;
    void installFrameHook() override;
    void onBackground() override;
    void onForeground() override;
    void setPlayerLevel(int level) override;
    void startLevel(const std::string& levelName) override;
    void finishLevel(const std::string& levelName) override;
    void failLevel(const std::string& levelName) override;
    void event(const std::string& id, const std::optional<std::string>& text) override;
    void purchase(const std::string& item, int amount, double price) override;
    void use(const std::string& item, int amount, double price) override;

    // Keeps only the latest `n` calls in memory from now on (0: none), so a
    // long run holds a fixed amount; the log file still gets every call.
    void setKept(size_t n);

    // The kept calls, oldest first.
    const nlohmann::json& calls() const { return calls_; }
    bool started() const { return started_; }
    bool frameHookInstalled() const { return frameHook_; }

private:
    void record(nlohmann::json call);

    nlohmann::json calls_ = nlohmann::json::array();
    std::ofstream log_;
    size_t kept_ = static_cast<size_t>(-1);
    bool started_ = false;
    bool frameHook_ = false;
};
