#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "driver/session.h"

namespace fs = std::filesystem;

namespace {

TEST(AssetsRoot, FoundNextToTheExecutableThenTheFallback) {
    const fs::path base = fs::path(::testing::TempDir()) / ("morlo-assets-root-" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path exe = base / "build" / "frontends" / "headless" / "morlo-headless";
    fs::create_directories(exe.parent_path());
    const fs::path fallback = base / "source" / "assets";
    fs::create_directories(fallback);
    std::ofstream(fallback / "start.csb") << "{}";
    std::string error;

    // Only the fallback holds assets.
    EXPECT_EQ(driver::findAssetsRoot("", exe.string(), fallback.string(), error), fs::weakly_canonical(fallback).string());

    // A folder two levels up from the executable wins over the fallback.
    const fs::path near = base / "build" / "assets";
    fs::create_directories(near);
    std::ofstream(near / "start.csb") << "{}";
    EXPECT_EQ(driver::findAssetsRoot("", exe.string(), fallback.string(), error), fs::weakly_canonical(near).string());

    // A given folder is the only one tried.
    error.clear();
    EXPECT_EQ(driver::findAssetsRoot((base / "nowhere").string(), exe.string(), fallback.string(), error), "");
    EXPECT_NE(error.find("nowhere"), std::string::npos) << error;

    // Nothing anywhere: an error that says how to point at them.
    error.clear();
    EXPECT_EQ(driver::findAssetsRoot("", (base / "x" / "y").string(), "", error), "");
    EXPECT_NE(error.find("--assets"), std::string::npos) << error;
    fs::remove_all(base);
}

}  // namespace
