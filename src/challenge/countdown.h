#pragma once
// A minutes-and-seconds timer that counts down once per second and, when its
// time is up, does what its mode asks. Modes: 1 lives (credits a life, runs
// again until five), 2 challenge time, 3 triple-score time (ends the period).
#include <string>

#include "engine/node.h"
#include "engine/ref.h"

class countdown : public eng::Layer {
public:
    static constexpr int kLives = 1;
    static constexpr int kChallengeTime = 2;
    static constexpr int kTripleTime = 3;
    // The name a challenge run's timer has on its game screen.
    static constexpr const char* kChallengeTimerName = "timer";

    // Loads its layout; nothing is scheduled until setTime.
    static eng::RefPtr<countdown> create();
    static eng::RefPtr<countdown> createLayer() { return create(); }
    ~countdown() override;

    bool init();
    // Shows the time, styles the display for the mode and ticks every second
    // from now on (again, if the tick had been stopped).
    void setTime(int minutes, int seconds, int mode);
    // Stops the tick where it is, and starts it again a whole second later.
    void stopTicking() { unscheduleUpdate(); }
    void resumeTicking();
    void setSec(int seconds) { seconds_ = seconds; }
    int getsec() const { return seconds_; }
    int getMinutes() const { return minutes_; }
    int getMode() const { return mode_; }
    // The tick. The scheduler's elapsed time is ignored: each call is one second.
    void update(float dt) override;

    // "05" for 5, "00" for 0, "10" and "65" as they are.
    static std::string display(int value);

protected:
    countdown() = default;

private:
    void show();
    void timeUp();

    int minutes_ = 0;
    int seconds_ = 0;
    int mode_ = 0;
};
