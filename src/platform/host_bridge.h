#pragma once
// The host application around the game library. On a phone this is the
// activity reached through JNI; desktop and headless front ends supply their
// own. Every call first fetches the activity object (rtnActivity); a host
// whose class or method is missing answers "not found" and the caller skips
// the call silently.
#include <optional>
#include <string>

class HostBridge {
public:
    virtual ~HostBridge() = default;
    // The static rtnActivity of the host class: true when an activity object
    // is there to call methods on.
    virtual bool rtnActivity() = 0;
    // Instance methods of the activity; nullopt / false when the method is missing.
    virtual std::optional<std::string> getChannelName() = 0;
    virtual bool exit() = 0;
};

// A host with no activity at all (nothing is found, nothing is called).
class NoHost : public HostBridge {
public:
    bool rtnActivity() override { return false; }
    std::optional<std::string> getChannelName() override { return std::nullopt; }
    bool exit() override { return false; }
};

namespace host {

// The bridge the game talks to; a NoHost until a front end installs one.
HostBridge& bridge();
// Installs `b` (not owned); null restores the NoHost.
void setBridge(HostBridge* b);

// rtnActivity, then getChannelName: the distribution channel, or "" when
// either step finds nothing.
std::string channelName();
// rtnActivity, then exit; nothing happens when either is missing.
void requestExit();

}  // namespace host
