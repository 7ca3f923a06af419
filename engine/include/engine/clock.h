#pragma once
// Wall-clock time, replaceable in tests and in the headless driver.
#include <cstdint>

namespace eng {

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual int64_t nowMicros() const = 0;  // since 1970
    double nowSeconds() const { return nowMicros() / 1e6; }
};

class SystemClock : public WallClock {
public:
    int64_t nowMicros() const override;
};

// A clock that moves only when told to.
class ManualClock : public WallClock {
public:
    explicit ManualClock(int64_t startMicros) : now_(startMicros) {}
    int64_t nowMicros() const override { return now_; }
    void advanceMicros(int64_t d) { now_ += d; }
    void setMicros(int64_t t) { now_ = t; }

private:
    int64_t now_;
};

// Seconds as whole microseconds of virtual time. NaN counts as 0 like a
// negative time; anything beyond ~30 years is capped so sums cannot overflow.
int64_t toMicros(double seconds);

// Helpers the game uses.
float sine(float radians);
float power(float base, float exponent);

}  // namespace eng
