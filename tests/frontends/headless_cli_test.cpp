// The morlo-headless binary itself: options, exit codes, finding its assets
// from any working folder, and playing interactively through pipes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Runs the built morlo-headless program as a separate process and judges it from outside, by its
// exit code, its two output streams and the files it leaves. Apart from the interactive test, the
// tests go through the fixture's run(), which writes a script, starts the program through the
// shell in a folder of the test's own, waits for it to end and fills an Outcome from the captured
// files. The interactive test forks and talks over pipes instead, because it must read an answer
// before it sends the next command.
struct Outcome {
    int rc = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HeadlessCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep test processes that run side by side
        // out of each other's folders. Process ids come round again, so a folder left by a killed
        // run is removed before this one is made.
        dir_ = fs::path(::testing::TempDir()) /
               ("morlo-cli-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the binary from `dir_` (not the source or build folder) with a
    // script on its standard input.
    Outcome run(const std::string& args, const std::string& script) {
        std::ofstream(dir_ / "script.txt") << script;
        // Both HOME and XDG_DATA_HOME point into the test's folder, so a store written to a
        // default place would land where the test can look for it. The arguments stay unquoted on
        // purpose: the shell has to split them into words.
        std::string cmd = "cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' XDG_DATA_HOME='" +
                          (dir_ / "xdg").string() + "' '" MORLO_HEADLESS_BIN "' " + args +
                          " < script.txt > out.txt 2> err.txt";
        int status = std::system(cmd.c_str());
        Outcome r;
        // system() returns a wait status, not the exit code itself. A crash comes out as -1 or as
        // the shell's 128 plus the signal number, so it cannot pass for the 0, 1 or 2 the tests
        // expect.
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(dir_ / "out.txt");
        r.err = slurp(dir_ / "err.txt");
        return r;
    }

    fs::path dir_;
};

TEST_F(HeadlessCli, RunsAScriptFromAnyFolderAndPrintsOneLinePerDump) {
    auto r = run("--clock-ms 1600000000123 -", "wait 0.5\ndump\npress btn_start\nwait 1\ndump\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    std::istringstream lines(r.out);
    std::string first, second, extra;
    ASSERT_TRUE(std::getline(lines, first));
    ASSERT_TRUE(std::getline(lines, second));
    EXPECT_FALSE(std::getline(lines, extra));
    auto a = nlohmann::json::parse(first);
    auto b = nlohmann::json::parse(second);
    EXPECT_TRUE(a["game"].is_null());
    EXPECT_EQ(b["game"]["level"], 1);
    EXPECT_EQ(a["store"]["time_last"], 1600000000123.0);
    for (const char* key : {"time", "visible", "scene", "game", "store", "storeFlushed", "analytics", "audio", "host"})
        EXPECT_TRUE(a.contains(key)) << key;
    // Never the player's store: nothing was written under the home folder.
    EXPECT_FALSE(fs::exists(dir_ / "xdg"));
    EXPECT_FALSE(fs::exists(dir_ / ".local"));
}

TEST_F(HeadlessCli, AScriptFileAndAStoreFileFlushedAtTheEnd) {
    std::ofstream(dir_ / "play.txt") << "press btn_settings\nwait 0.5\npress Panel_1/btn_music\n";
    auto r = run("--store store.json --seed 3 --screen 1440x3200 --channel shop-b --analytics-log a.jsonl play.txt", "");
    ASSERT_EQ(r.rc, 0) << r.err;
    // The analytics log has one JSON line per call, the channel but no key.
    std::istringstream log(slurp(dir_ / "a.jsonl"));
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(nlohmann::json::parse(line)["call"], "installFrameHook");
    ASSERT_TRUE(std::getline(log, line));
    auto started = nlohmann::json::parse(line);
    EXPECT_EQ(started["call"], "start");
    EXPECT_EQ(started["channel"], "shop-b");
    // The size is what shows that no key was written: call and channel leave room for one more
    // field, and a fourth would fail here.
    EXPECT_EQ(started.size(), 3u) << started.dump();
    auto stored = nlohmann::json::parse(slurp(dir_ / "store.json"));
    EXPECT_EQ(stored["music_on"], false);
    EXPECT_EQ(stored["first"], false);
}

TEST_F(HeadlessCli, ScriptErrorsExitTwoWithTheLineAndReason) {
    auto r = run("-", "wait 0.1\n\npress btn_nowhere\ndump\n");
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("line 3: press btn_nowhere: no shown node"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "the dump after the error never ran";
}

TEST_F(HeadlessCli, BadOptionsExitOneWithUsage) {
    // The last clock value is the largest signed 64-bit number, so it reads as a number and has to
    // be refused for its range. Standard input is empty for each case, which leaves the arguments
    // as the only cause of exit code 1.
    const char* cases[] = {"--seed", "--seed -4", "--screen 1080", "--screen 0x100", "--clock-ms soon",
                           "--clock-ms 9223372036854775807",
                           "--frobnicate", "--assets /nonexistent/assets -", "a.txt b.txt", "missing.txt"};
    for (const char* args : cases) {
        auto r = run(args, "");
        EXPECT_EQ(r.rc, 1) << args;
        EXPECT_NE(r.err.find("morlo-headless: "), std::string::npos) << args << ": " << r.err;
    }
}

TEST_F(HeadlessCli, PlaysInteractivelyOneCommandAtATime) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // If the child kept its copy of this write end, its standard input would never reach end
        // of file and the waitpid below would hang.
        close(toChild[1]);
        close(fromChild[0]);
        execl(MORLO_HEADLESS_BIN, MORLO_HEADLESS_BIN, "-", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child at once, so it cannot carry on as a
        // second copy of the test runner.
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    FILE* in = fdopen(toChild[1], "w");
    FILE* out = fdopen(fromChild[0], "r");
    auto readLine = [&] {
        std::string line;
        for (int c; (c = fgetc(out)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
        return line;
    };
    // Each answer arrives while standard input is still open.
    fputs("dump\n", in);
    // A stream on a pipe is fully buffered. Without the flush the child would wait for the command
    // while the test waits for the answer.
    fflush(in);
    auto first = nlohmann::json::parse(readLine(), nullptr, false);
    ASSERT_FALSE(first.is_discarded());
    EXPECT_TRUE(first["game"].is_null());
    fputs("press btn_start\nwait 0.5\ndump\n", in);
    fflush(in);
    auto second = nlohmann::json::parse(readLine(), nullptr, false);
    ASSERT_FALSE(second.is_discarded());
    EXPECT_FALSE(second["game"].is_null());
    // Closing the pipe is what ends the script for the child, so it must come before waitpid.
    fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    fclose(out);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

TEST_F(HeadlessCli, AShotThatCannotBeWrittenWholeFailsTheScript) {
    // /dev/full takes the open and fails every write, as a full disk does.
    auto r = run("-", "wait 0.1\nshot /dev/full\ndump\n");
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.out.empty()) << "the script stops at the failed shot";
    EXPECT_EQ(r.err.rfind("line 2: shot /dev/full: png /dev/full: cannot write (No space left on device)", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
