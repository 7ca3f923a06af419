// libFuzzer entry for the driver's script reader, on the real game and assets.
// One session serves many inputs (starting the game costs far more than a
// line); it is started again every few hundred so no state builds up for
// ever. Kept inputs replay on fresh sessions in the test command.
#include <memory>

#include "driver_script_case.h"
#include "engine/log.h"

namespace {

constexpr int kInputsPerSession = 200;

driver::Session& session() {
    static std::unique_ptr<driver::Session> s;
    static int used = 0;
    if (!s || ++used >= kInputsPerSession) {
        s.reset();
        used = 0;
        driver::Options o;
        o.assetsDir = MORLO_ASSETS_DIR;
        o.clockMs = 1'700'000'000'000;
        s = std::make_unique<driver::Session>(o);
        std::string error;
        if (!s->launch(error)) std::abort();
    }
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::log::setQuiet(true);
    fuzzcase::driverScript(session(), data, size);
    return 0;
}
