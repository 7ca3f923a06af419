// Seeded garbage lines never crash the interpreter: each is run or refused
// with a reason.
#include <sstream>

#include "engine/random.h"
#include "session_fixture.h"

namespace {

using fixture::GameSession;

// Feeds one interpreter up to 3000 lines made of command words, odd numbers and random bytes, all
// on the same session, so that state left by one line meets the next. The fixed seed makes a
// failing line come back on each run.
TEST_F(GameSession, GarbageLinesAreRunOrRefusedNeverACrash) {
    launch();
    driver::Interpreter in(*session_);
    eng::Random r(2024);
    const char* words[] = {"tap", "down", "move", "up", "cancel", "press", "key", "clock", "dump", "background",
                           "foreground", "shot", "#", "Panel_1/btn_settings", "btn_start", "+", "-", "1e9", "nan",
                           "inf", "0x10", "1536", "-5", "//", "/", "", "\t", "\xff\xfe", "99999999999999999999"};
    const int nWords = static_cast<int>(sizeof(words) / sizeof(words[0]));
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        const int n = r.intInRange(0, 4);
        for (int k = 0; k < n; ++k) {
            if (r.intInRange(0, 3) == 0) {
                // Zero is never drawn but 10 is, so a line may hold a newline of its own; the
                // one-line check on the error covers that case.
                for (int c = r.intInRange(1, 6); c > 0; --c) line.push_back(static_cast<char>(r.intInRange(1, 255)));
            } else {
                line += words[r.intInRange(0, nWords - 1)];
            }
            line.push_back(r.intInRange(0, 5) == 0 ? '\t' : ' ');
        }
        // Screenshots of garbage names would litter the folder; long waits only cost time.
        if (line.rfind("shot", 0) == 0 || line.find("wait") != std::string::npos) continue;
        std::ostringstream out;
        std::string error;
        if (!in.runLine(line, out, error)) {
            ++refused;
            EXPECT_FALSE(error.empty()) << line;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }
    // Guards the test itself: if nearly all lines were skipped or accepted, the checks on the
    // error text would prove nothing.
    EXPECT_GT(refused, 100);
}

}  // namespace
