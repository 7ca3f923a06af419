#pragma once
// The settings dialog of the start menu: switches for music, sound effects
// and the double-tap confirmation, each flipping its stored key at once.
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

class settings : public eng::Layer {
public:
    static eng::RefPtr<settings> create();
    ~settings() override;
    bool init();

    // Switch handlers (sender, touch phase); they act on touch-ended.
    void music(eng::Node* sender, eng::TouchPhase kind);
    void sound(eng::Node* sender, eng::TouchPhase kind);
    void doubleOn(eng::Node* sender, eng::TouchPhase kind);
    // Closes the dialog on touch-ended.
    void exit_settings(eng::Node* sender, eng::TouchPhase kind);

    bool musicOn() const { return music_; }
    bool soundOn() const { return sound_; }
    bool doubleTapOn() const { return double_; }

    // One switch: its button, image, key and looks (defined with the dialog).
    struct Switch;

protected:
    settings() = default;

private:
    void flip(const Switch& sw, bool& value);

    bool music_ = false;
    bool sound_ = false;
    bool double_ = false;
};
