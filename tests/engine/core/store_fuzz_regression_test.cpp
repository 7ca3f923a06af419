// Every kept input of the store reader's fuzz target (its corpus and the
// crash inputs it found), replayed as the target runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/log.h"
#include "store_json_case.h"

namespace {

TEST(StoreFuzzRegression, EveryKeptInputIsReadOrRefusedCleanly) {
    eng::log::setQuiet(true);
    int inputs = 0;
    for (const auto& e : std::filesystem::directory_iterator(MORLO_TEST_DATA "/engine/core/fuzz/store_json")) {
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzzcase::storeJson(bytes.data(), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "the corpus folder is empty";
    eng::log::setQuiet(false);
}

}  // namespace
