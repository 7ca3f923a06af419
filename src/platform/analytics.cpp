#include "platform/analytics.h"

#ifndef MORLO_ANALYTICS_KEY
#define MORLO_ANALYTICS_KEY "000000000000000000000000"
#endif

namespace analytics {
namespace {

// The build checks the setting too; this keeps a key handed in any other
// way from reaching the client malformed.
constexpr bool isAppKey(const char* k) {
    int n = 0;
    for (; k[n] != '\0'; ++n) {
        const char c = k[n];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return n == 24;
}
static_assert(isAppKey(MORLO_ANALYTICS_KEY), "MORLO_ANALYTICS_KEY must be 24 lowercase hexadecimal characters");

NoAnalytics gNone;
Analytics* gClient = &gNone;
}  // namespace

Analytics& client() { return *gClient; }

void setClient(Analytics* a) { gClient = a ? a : &gNone; }

const std::string& appKey() {
    static const std::string key = MORLO_ANALYTICS_KEY;
    return key;
}

std::string normalLevelName(int level) { return "nor_" + std::to_string(level); }
std::string challengeLevelName(int level) { return "cha_" + std::to_string(level); }

}  // namespace analytics
