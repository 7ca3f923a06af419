#include "platform/analytics.h"

#ifndef MORLO_ANALYTICS_KEY
#define MORLO_ANALYTICS_KEY "000000000000000000000000"
#endif

namespace analytics {
namespace {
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
