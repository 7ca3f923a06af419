/*
 * Forwards through one pointer that is never null, as null falls back to gNoHost; an installed
 * bridge must outlive its installation.
 */
#include "platform/host_bridge.h"

namespace host {
namespace {
NoHost gNoHost;
HostBridge* gBridge = &gNoHost;
}  // namespace

HostBridge& bridge() { return *gBridge; }

void setBridge(HostBridge* b) { gBridge = b ? b : &gNoHost; }

std::string channelName() {
    if (!gBridge->rtnActivity()) return {};
    return gBridge->getChannelName().value_or(std::string());
}

void requestExit() {
    if (!gBridge->rtnActivity()) return;
    gBridge->exit();
}

}  // namespace host
