#pragma once
// The analytics client the game reports to. Every call is one-way; a build
// without a client runs the same (the default client drops everything).
#include <optional>
#include <string>

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void start(const std::string& appKey, const std::string& channel) = 0;
    virtual void setLogEnabled(bool on) = 0;
    virtual void installFrameHook() = 0;
    virtual void onBackground() = 0;
    virtual void onForeground() = 0;
    virtual void setPlayerLevel(int level) = 0;
    virtual void startLevel(const std::string& levelName) = 0;
    virtual void finishLevel(const std::string& levelName) = 0;
    virtual void failLevel(const std::string& levelName) = 0;
    // An event with an optional text ("max_level" with "3"; "levelBonus_show" alone).
    virtual void event(const std::string& id, const std::optional<std::string>& text) = 0;
    virtual void purchase(const std::string& item, int amount, double price) = 0;
    virtual void use(const std::string& item, int amount, double price) = 0;
};

class NoAnalytics : public Analytics {
public:
    void start(const std::string&, const std::string&) override {}
    void setLogEnabled(bool) override {}
    void installFrameHook() override {}
    void onBackground() override {}
    void onForeground() override {}
    void setPlayerLevel(int) override {}
    void startLevel(const std::string&) override {}
    void finishLevel(const std::string&) override {}
    void failLevel(const std::string&) override {}
    void event(const std::string&, const std::optional<std::string>&) override {}
    void purchase(const std::string&, int, double) override {}
    void use(const std::string&, int, double) override {}
};

namespace analytics {

// The client in use; a NoAnalytics until a front end installs one.
Analytics& client();
// Installs `a` (not owned); null restores the NoAnalytics.
void setClient(Analytics* a);

// The application key, a build setting (MORLO_ANALYTICS_KEY). Handed to the
// client only; never written to a log or a dump.
const std::string& appKey();

// "nor_3" for level 3 of a normal run, "cha_12" for challenge level 12.
std::string normalLevelName(int level);
std::string challengeLevelName(int level);

}  // namespace analytics
