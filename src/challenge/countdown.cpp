#include "challenge/countdown.h"

#include "app/start.h"
#include "challenge/challenge.h"
#include "challenge/lives.h"
#include "engine/action.h"
#include "engine/label.h"
#include "engine/layout_loader.h"
#include "engine/store.h"
#include "items/item_rules.h"
#include "persist/stored_keys.h"
#include "play/Game.h"

namespace {

constexpr const char* kLayout = "countdown.csb";
constexpr const char* kLayoutName = "countdownLayer";
constexpr float kTick = 1.0f;
constexpr eng::Color3 kChallengeColour{254, 70, 27};
constexpr eng::Color3 kTripleColour{0, 246, 255};

}  // namespace

eng::RefPtr<countdown> countdown::create() {
    eng::RefPtr<countdown> c(new countdown());
    c->init();
    return c;
}

countdown::~countdown() = default;

bool countdown::init() {
    auto root = eng::loadLayout(kLayout).value;
    if (root) addChild(root, 4, kLayoutName);
    return true;
}

std::string countdown::display(int value) {
    // A negative value never comes from the tick; show it as zero rather than "0-1".
    if (value < 0) value = 0;
    return value <= 9 ? "0" + std::to_string(value) : std::to_string(value);
}

void countdown::show() {
    eng::Node* root = getChildByName(kLayoutName);
    if (auto* m = eng::findNodeByPath<eng::Label>(root, "Panel_1/min")) m->setText(display(minutes_));
    if (auto* s = eng::findNodeByPath<eng::Label>(root, "Panel_1/sec")) s->setText(display(seconds_));
}

void countdown::setTime(int minutes, int seconds, int mode) {
    minutes_ = minutes;
    seconds_ = seconds;
    mode_ = mode;
    show();

    eng::Node* root = getChildByName(kLayoutName);
    eng::Node* panel = eng::findNodeByPath(root, "Panel_1");
    if (panel) {
        if (mode == kLives) {
            panel->setScale(0.5f);
            panel->setOpacity(0);
            panel->runAction(eng::act::sequence({eng::act::delay(0.3), eng::act::fadeIn(0.3)}));
        } else if (mode == kChallengeTime || mode == kTripleTime) {
            const eng::Color3 colour = mode == kChallengeTime ? kChallengeColour : kTripleColour;
            for (const char* name : {"min", "sec", "maohao"}) {
                if (auto* n = panel->getChildByName(name)) n->setColor(colour);
            }
            panel->setOpacity(255);
        }
    }
    schedule(kTick);
}

void countdown::resumeTicking() { schedule(kTick); }

void countdown::update(float) {
    show();
    if (seconds_ > 0) {
        --seconds_;
        return;
    }
    seconds_ = 59;
    if (minutes_ > 0) {
        --minutes_;
        return;
    }
    timeUp();
}

void countdown::timeUp() {
    switch (mode_) {
        case kTripleTime: {
            unscheduleUpdate();
            // Keep this countdown alive while the game layer removes it.
            eng::RefPtr<countdown> self(this);
            start* root = start::getInstance();
            if (Game* g = root ? root->getChildByName<Game>("gamelayer") : nullptr) g->removeBonus();
            break;
        }
        case kLives: {
            eng::KeyValueStore& s = keys::store();
            // A damaged count must not overflow.
            const int lives = items::countUp(s.getInt(keys::kLives, lives::kFull));
            challenge::updateLife(lives);
            s.setInt(keys::kLives, lives);
            // The credited life and the period it used up are flushed together:
            // a life flushed alone would be credited again at the next start.
            s.setDouble(keys::kLifeClock, s.getDouble(keys::kLifeClock, 0.0) + static_cast<double>(lives::kPeriodMs));
            s.flush();
            if (lives == lives::kFull) {
                unscheduleUpdate();
                eng::RefPtr<countdown> self(this);
                removeFromParent(true);
            } else {
                minutes_ = 29;  // the next tick shows 29:59: a new period runs
            }
            break;
        }
        case kChallengeTime: {
            eng::RefPtr<countdown> self(this);
            start* root = start::getInstance();
            if (Game* g = root ? root->getChildByName<Game>("gamelayer") : nullptr) g->challengeEnd();
            // It stays at 00:00 until a revive sets it again or the level is left.
            unscheduleUpdate();
            break;
        }
        default:
            unscheduleUpdate();
            break;
    }
}
