/*
 * Forwards short calls to the engine's loaders, caches, store and random generators, so that play
 * code can work on plain nodes. Helpers that need a certain node type find it with a dynamic cast
 * and do nothing when it does not fit, which lets a caller pass the result of find() straight on,
 * even when it is null. Reads and writes share one store, and flush() is a separate step that
 * callers take after writes that must last.
 */
#include "play/kit.h"

#include "engine/button.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/layout_loader.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/store.h"
#include "engine/text_label.h"
#include "engine/text_widget.h"
#include "engine/texture_cache.h"
#include "engine/timeline.h"
#include "engine/widget.h"
#include "persist/stored_keys.h"

namespace kit {

eng::RefPtr<eng::Node> loadLayout(std::string_view file) {
    auto r = eng::loadLayout(file);
    if (r.value) return r.value;
    // Reported by the loader; an empty node keeps the screen code going.
    return eng::Node::create();
}

// Negative on screens lower than the design: a visible height of 2400 gives -200, so 200 is cut
// off at both top and bottom, while 3000 gives 100.
float fullScreenY() { return (eng::Director::get().visibleSize().height - kFullScreenHeight) / 2; }

void playTimeline(eng::Node* root, std::string_view name, bool loop) {
    if (root) eng::playTimeline(root, name, loop);
}

eng::Node* find(eng::Node* root, std::string_view path) { return root ? eng::findNodeByPath(root, path) : nullptr; }

// The three text classes are tried in turn because a layout may hold any of them under a name. A
// null node fails every cast and is ignored.
void setText(eng::Node* node, std::string_view text) {
    if (auto* l = dynamic_cast<eng::Label*>(node))
        l->setText(text);
    else if (auto* t = dynamic_cast<eng::TextLabel*>(node))
        t->setText(text);
    else if (auto* w = dynamic_cast<eng::TextWidget*>(node))
        w->setText(text);
}

// Returns an empty string for null or a node without text, so a caller cannot tell these from an
// empty label.
std::string getText(eng::Node* node) {
    if (auto* l = dynamic_cast<eng::Label*>(node)) return l->text();
    if (auto* t = dynamic_cast<eng::TextLabel*>(node)) return t->text();
    if (auto* w = dynamic_cast<eng::TextWidget*>(node)) return w->getText();
    return {};
}

void setTouchEnabled(eng::Node* node, bool on) {
    if (auto* w = dynamic_cast<eng::Widget*>(node)) w->setTouchEnabled(on);
}

// The callback is kept only if the node is a widget; otherwise it is dropped with everything it
// captured.
void onTouch(eng::Node* node, std::function<void(eng::Node*, eng::TouchPhase)> fn) {
    if (auto* w = dynamic_cast<eng::Widget*>(node)) w->setTouchCallback(std::move(fn));
}

eng::RefPtr<eng::Node> spriteFromFrame(std::string_view frame) { return eng::Sprite::createWithFrameName(frame); }
eng::RefPtr<eng::Node> spriteFromFile(std::string_view file) { return eng::Sprite::createWithFile(file); }

eng::RefPtr<eng::Node> bitmapLabel(std::string_view text, std::string_view font) {
    return eng::Label::create(text, font);
}

void setBitmapFont(eng::Node* label, std::string_view font) {
    if (auto* l = dynamic_cast<eng::Label*>(label)) l->setFont(font);
}

eng::RefPtr<eng::Node> systemLabel(std::string_view text, float size) { return eng::TextLabel::create(text, "", size); }

void addAtlas(std::string_view atlas) { eng::SpriteFrameCache::get().addAtlas(atlas); }
void dropUnusedTextures() { eng::TextureCache::get().removeUnused(); }
void emptyFrameCache() { eng::SpriteFrameCache::get().removeAll(); }

eng::KeyValueStore& store() { return keys::store(); }

int readInt(const std::string& key, int def) { return store().getInt(key, def); }
bool readBool(const std::string& key, bool def) { return store().getBool(key, def); }
void writeInt(const std::string& key, int v) { store().setInt(key, v); }
void writeBool(const std::string& key, bool v) { store().setBool(key, v); }
void flush() { store().flush(); }

// Two separate generators: an extra effect draw must not change which blocks or bonuses come next,
// so purely visual choices belong to effectRandom().
eng::Random& gameRandom() { return eng::Director::get().gameRandom(); }
eng::Random& effectRandom() { return eng::Director::get().effectRandom(); }

}  // namespace kit
