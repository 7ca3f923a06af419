/*
 * Gives each test its own folder: SetUp() creates it and quiets and clears the log, tests build
 * names inside it with path(), and TearDown() removes it with its contents and turns log printing
 * on again.
 */
#pragma once
// A fresh folder per test, removed afterwards, plus small file helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log.h"

namespace store_test {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/morlo-store-XXXXXX";
        // mkdtemp fills in the X's within the string's own buffer, so dir_ can be set only after
        // it succeeds.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        eng::log::setQuiet(true);
        eng::log::clearReported();
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of TearDown().
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        eng::log::clearReported();
        eng::log::setQuiet(false);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    static void writeFile(const std::string& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
        ASSERT_TRUE(out.good()) << p;
    }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
};

}  // namespace store_test
