// Every kept input of the driver script reader's fuzz target (its corpus and
// the crash inputs it found), replayed on a fresh game each.
#include <filesystem>
#include <iterator>
#include <vector>

#include "driver_script_case.h"
#include "engine/log.h"
#include "session_fixture.h"

namespace {

using fixture::GameSession;

TEST_F(GameSession, EveryKeptDriverFuzzInputRunsOrIsRefusedCleanly) {
    int inputs = 0;
    for (const auto& e : std::filesystem::directory_iterator(MORLO_TEST_DATA "/fuzz/driver_script")) {
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        launch();
        eng::log::setQuiet(true);
        fuzzcase::driverScript(*session_, bytes.data(), bytes.size());
        eng::log::setQuiet(false);
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "the corpus folder is empty";
}

}  // namespace
