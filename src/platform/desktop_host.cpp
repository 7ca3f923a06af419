/*
 * Appends a JSON entry per call and reports an activity as present, so one host::requestExit
 * leaves two entries, rtnActivity then exit.
 */
#include "platform/desktop_host.h"

bool DesktopHost::rtnActivity() {
    calls_.push_back({{"call", "rtnActivity"}});
    return true;
}

std::optional<std::string> DesktopHost::getChannelName() {
    calls_.push_back({{"call", "getChannelName"}, {"result", channel_}});
    return channel_;
}

bool DesktopHost::exit() {
    calls_.push_back({{"call", "exit"}});
    ++exitRequests_;
    if (onExit_) onExit_();
    return true;
}
