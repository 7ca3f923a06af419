#pragma once
// The host of the desktop and headless front ends: the channel name comes
// from a setting, and `exit` is only recorded as a request; the front end
// decides what to do with it (quit, ask, or carry on).
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host_bridge.h"

class DesktopHost : public HostBridge {
public:
    explicit DesktopHost(std::string channel) : channel_(std::move(channel)) {}

    bool rtnActivity() override;
    std::optional<std::string> getChannelName() override;
    bool exit() override;

    // Called on each exit request, after it is recorded.
    void setExitHandler(std::function<void()> fn) { onExit_ = std::move(fn); }
    int exitRequests() const { return exitRequests_; }
    // Every call so far, in order: {"call": name, ...}.
    const nlohmann::json& calls() const { return calls_; }

private:
    std::string channel_;
    std::function<void()> onExit_;
    int exitRequests_ = 0;
    nlohmann::json calls_ = nlohmann::json::array();
};
