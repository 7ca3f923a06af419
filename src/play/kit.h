#pragma once
// The few engine services level play reaches for, behind short names: layout
// loading, skeleton animations from the shared data, particle systems, sounds
// and the key-value store. Keeps the play code free of engine plumbing.
#include <functional>
#include <string>
#include <string_view>

#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {
class KeyValueStore;
class Random;
}

namespace kit {

// --- layouts ------------------------------------------------------------
// A fresh node tree of a layout file (an empty node, reported, if it fails).
eng::RefPtr<eng::Node> loadLayout(std::string_view file);
void playTimeline(eng::Node* root, std::string_view name, bool loop = false);
// Full-screen layouts are designed this high and placed at (0, fullScreenY()),
// which centres them on the visible height.
inline constexpr float kFullScreenHeight = 2800;
float fullScreenY();
// The node at a name path below root ("Panel_1/num_gold"), or null.
eng::Node* find(eng::Node* root, std::string_view path);
// Sets the text of a label, text label or text widget; other nodes are left.
void setText(eng::Node* node, std::string_view text);
std::string getText(eng::Node* node);
// Touch on or off for a button or panel; other nodes are left.
void setTouchEnabled(eng::Node* node, bool on);
// Wires a button or panel's touch callback; other nodes are left.
void onTouch(eng::Node* node, std::function<void(eng::Node*, eng::TouchPhase)> fn);

// --- sprites and labels -----------------------------------------------------
eng::RefPtr<eng::Node> spriteFromFrame(std::string_view frame);
eng::RefPtr<eng::Node> spriteFromFile(std::string_view file);
eng::RefPtr<eng::Node> bitmapLabel(std::string_view text, std::string_view font);
void setBitmapFont(eng::Node* label, std::string_view font);
eng::RefPtr<eng::Node> systemLabel(std::string_view text, float size);

// --- skeletons -------------------------------------------------------------
// An animation from one of the shared skeleton descriptions ("frog", "boom", ...).
eng::RefPtr<eng::Node> skeleton(std::string_view shared);
void setAnimation(eng::Node* skeleton, int track, std::string_view name, bool loop);
void addAnimation(eng::Node* skeleton, int track, std::string_view name, bool loop);

// --- particles -------------------------------------------------------------
// A particle system that removes itself once it has finished.
eng::RefPtr<eng::Node> particles(std::string_view file);
// Stops emission; the system goes once its particles are gone.
void stopEmission(eng::Node* particles);

// --- sounds ----------------------------------------------------------------
void playEffect(std::string_view file);
void playMusic(std::string_view file, bool loop);

// --- frame cache and textures -------------------------------------------------
void addAtlas(std::string_view atlas);
void dropUnusedTextures();
void emptyFrameCache();

// --- store and random draws ---------------------------------------------------
eng::KeyValueStore& store();
int readInt(const std::string& key, int def);
bool readBool(const std::string& key, bool def);
void writeInt(const std::string& key, int v);
void writeBool(const std::string& key, bool v);
void flush();
// Draws that shape the board (colours) and draws that only shape effects.
eng::Random& gameRandom();
eng::Random& effectRandom();

}  // namespace kit
