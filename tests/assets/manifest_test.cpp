// The shipped asset folder against the manifest of every asset name the game
// looks up: each one exists and loads with the engine's own loaders, and the
// layouts give the game what it relies on (node kinds and tags, timelines,
// design heights, tap-proof dialogs, thumb-sized buttons, room for texts).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/bitmap_font.h"
#include "engine/button.h"
#include "engine/font.h"
#include "engine/label.h"
#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/panel.h"
#include "engine/particle_system.h"
#include "engine/scroll_view.h"
#include "engine/skeleton_data.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/text_widget.h"
#include "engine/texture_cache.h"
#include "engine/timeline.h"

using nlohmann::json;

namespace {

const json& manifest() {
    static const json m = [] {
        std::ifstream in(std::string(MORLO_TEST_DATA) + "/assets/assets-manifest.json");
        return json::parse(in);
    }();
    return m;
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Assets::get().setRoot(std::string(MORLO_SOURCE_DIR) + "/assets");
        eng::log::clearReported();
        eng::Assets::get().clearReported();
    }
    // Errors the loaders reported since SetUp, one per line.
    static std::string reportedErrors() {
        std::string all;
        for (const auto& l : eng::log::reported()) all += l + "\n";
        return all;
    }
};

// Follows a manifest path: "#<tag>" segments by tag, others by name; steps
// into a scroll view's scrolled content.
eng::Node* resolve(eng::Node* root, const std::string& path) {
    eng::Node* n = root;
    std::stringstream ss(path);
    std::string seg;
    while (n && std::getline(ss, seg, '/')) {
        auto* scroll = dynamic_cast<eng::ScrollView*>(n);
        if (!seg.empty() && seg[0] == '#') {
            int tag = std::stoi(seg.substr(1));
            n = scroll ? scroll->getChildByTag(tag) : n->getChildByTag(tag);
        } else {
            n = scroll ? scroll->getChildByName(seg) : n->getChildByName(seg);
        }
    }
    return n;
}

// Manifest kind words -> the layout kinds that satisfy them ("" = any kind).
std::set<std::string> kindsFor(const std::string& manifestKind) {
    if (manifestKind == "scroll view") return {"scroll"};
    if (manifestKind == "button") return {"button"};
    if (manifestKind == "container") return {"panel"};
    if (manifestKind == "sprite") return {"sprite"};
    if (manifestKind == "bitmap-font label") return {"label"};
    if (manifestKind == "text") return {"text"};
    if (manifestKind == "any") return {};
    return {"<unknown manifest kind " + manifestKind + ">"};
}

void forEachNode(eng::Node* n, const std::function<void(eng::Node*)>& fn) {
    fn(n);
    const auto& kids = n->children();
    for (const auto& c : kids) forEachNode(c.get(), fn);
    if (auto* s = dynamic_cast<eng::ScrollView*>(n)) forEachNode(s->innerContainer(), fn);
}

TEST_F(AssetsTest, EveryLayoutNodeHasItsKindTagAndTimelines) {
    for (const auto& [name, entry] : manifest()["layouts"].items()) {
        SCOPED_TRACE(name);
        auto loaded = eng::loadLayout(name);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        eng::Node* root = loaded.value.get();
        for (const auto& n : entry["nodes"]) {
            std::string path = n["path"];
            eng::Node* node = resolve(root, path);
            if (!node) {
                EXPECT_TRUE(n["optional"].get<bool>()) << path << " is missing";
                continue;
            }
            auto kinds = kindsFor(n["kind"]);
            if (!kinds.empty()) {
                EXPECT_TRUE(kinds.count(node->kind())) << path << " is a " << node->kind();
            }
            if (!n["tag"].is_null()) {
                EXPECT_EQ(node->tag(), n["tag"].get<int>()) << path;
            }
        }
        for (const auto& t : entry["timelines"]) {
            auto set = eng::loadTimelines(name);
            ASSERT_TRUE(set.ok()) << set.error;
            EXPECT_NE(set.value->find(t.get<std::string>()), nullptr) << "timeline " << t;
        }
        if (!entry["designed_height"].is_null()) {
            EXPECT_EQ(root->contentSize().height, entry["designed_height"].get<float>());
        }
        // Everything but the small countdown face spans the design width.
        if (name != "countdown.csb") {
            EXPECT_EQ(root->contentSize().width, 1536.f);
        }
    }
    // A layout that names a frame or image it cannot find still loads, so the reports tell.
    EXPECT_EQ(reportedErrors(), "");
}

// Timelines skip tracks whose node is missing, so a misspelt path would
// silently animate nothing.
TEST_F(AssetsTest, TimelinesOnlyAnimateNodesThatExist) {
    for (const auto& [name, entry] : manifest()["layouts"].items()) {
        SCOPED_TRACE(name);
        auto loaded = eng::loadLayout(name);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        auto set = eng::loadTimelines(name);
        ASSERT_TRUE(set.ok()) << set.error;
        for (const auto& [tname, timeline] : set.value->all()) {
            EXPECT_GT(timeline.duration, 0.0) << tname;
            for (const auto& track : timeline.tracks) {
                eng::Node* target = track.nodePath.empty() ? loaded.value.get()
                                                           : eng::findNodeByPath(loaded.value.get(), track.nodePath);
                EXPECT_NE(target, nullptr) << tname << ": " << track.nodePath;
                // The game places layout roots itself; a timeline moving the root would undo that.
                if (track.nodePath.empty()) {
                    EXPECT_NE(track.property, eng::TimelineProperty::Position) << tname;
                    EXPECT_NE(track.property, eng::TimelineProperty::X) << tname;
                    EXPECT_NE(track.property, eng::TimelineProperty::Y) << tname;
                }
            }
        }
        for (const auto& t : entry["timelines"]) {
            EXPECT_TRUE(eng::playTimeline(loaded.value.get(), t.get<std::string>())) << t;
        }
    }
    EXPECT_EQ(reportedErrors(), "");
}

// Screens that cover everything must swallow taps outside their buttons.
TEST_F(AssetsTest, FullScreenDialogsHaveATouchableBackdrop) {
    for (const char* name : {"settings.csb", "levelend.csb", "gameend.csb", "pause.csb", "shop_item.csb",
                             "card.csb", "level_start.csb", "win.csb"}) {
        SCOPED_TRACE(name);
        auto loaded = eng::loadLayout(name);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        bool covered = false;
        for (const auto& c : loaded.value->children()) {
            auto* p = dynamic_cast<eng::Panel*>(c.get());
            if (!p || !p->isTouchEnabled()) continue;
            eng::Size s = p->contentSize();
            eng::Vec2 at = p->position();
            // Dialogs are centred on screens up to 3414 points high (1440 x 3200 pixels).
            const float over = (3414.f - 2800.f) / 2;
            if (at.x <= 0 && at.y <= -over && at.x + s.width >= 1536 && at.y + s.height >= 2800 + over) covered = true;
        }
        EXPECT_TRUE(covered);
    }
    auto black = eng::loadLayout("black.csb");
    ASSERT_TRUE(black.ok());
    auto* tap = dynamic_cast<eng::Panel*>(black.value->getChildByName("Panel_1"));
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->isTouchEnabled());
    // The overlay is added at the game layer's origin, not centred.
    EXPECT_LE(tap->position().y, 0.f);
    EXPECT_GE(tap->position().y + tap->contentSize().height, 3414.f);
    EXPECT_GE(tap->contentSize().width, 1536.f);
}

TEST_F(AssetsTest, ButtonsAreThumbSized) {
    for (const auto& [name, entry] : manifest()["layouts"].items()) {
        auto loaded = eng::loadLayout(name);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        forEachNode(loaded.value.get(), [&](eng::Node* n) {
            if (std::string(n->kind()) != "button") return;
            if (n->name() == "btn_more" || n->name() == "btn_help") return;  // removed before they show
            eng::Size s = n->contentSize();
            EXPECT_GE(s.width * n->scaleX(), 120.f) << name << " " << n->name();
            EXPECT_GE(s.height * n->scaleY(), 120.f) << name << " " << n->name();
        });
    }
}

// The item buttons of the HUD lie under the item icons the game places at
// (x, H - 255), and the HUD leaves the board (y up to 1350) alone.
TEST_F(AssetsTest, HudFitsAroundTheBoardAndItemIcons) {
    auto hud = eng::loadLayout("game.csb");
    ASSERT_TRUE(hud.ok());
    float h = hud.value->contentSize().height;
    const float iconX[] = {1061, 1240, 1412};
    for (int i = 0; i < 3; ++i) {
        eng::Node* b = resolve(hud.value.get(), "Panel_1/btn_item_" + std::to_string(i + 1));
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(b->position().x, iconX[i], 1.f);
        EXPECT_NEAR(b->position().y, h - 255, 1.f);
    }
    // The shortest phone screen in design points (4:3) still leaves the board uncovered.
    EXPECT_LE(h, 2048.f - 1350.f);
}

// The game puts the pattern bar at y = (H - its height) * 3/5 and the HUD at
// H - its height; lit patterns (72 points at scale 2) rest on the slots. On
// screens from 4:3 to 20:9 the slots stay between the board and the HUD.
TEST_F(AssetsTest, PatternSlotsStayBetweenBoardAndHud) {
    auto rune = eng::loadLayout("rune.csb");
    auto hud = eng::loadLayout("game.csb");
    ASSERT_TRUE(rune.ok() && hud.ok());
    const float boardTop = 1350, halfLit = 72;
    for (float h : {2048.f, 2731.f, 3414.f}) {
        float barY = (h - rune.value->contentSize().height) * 3 / 5;
        float hudBottom = h - hud.value->contentSize().height;
        for (int c = 0; c < 5; ++c) {
            eng::Node* slot = rune.value->getChildByTag(c);
            ASSERT_NE(slot, nullptr) << c;
            float y = barY + slot->position().y;
            EXPECT_GE(y - halfLit, boardTop) << "H " << h << " slot " << c;
            EXPECT_LE(y + halfLit, hudBottom) << "H " << h << " slot " << c;
        }
    }
}

// The game centres the hint bubble's layout on the screen; on phones from
// 16:9 to 20:9 the bubble stays off the board's top rows and under the HUD.
TEST_F(AssetsTest, HintBubbleStaysBetweenBoardAndHud) {
    auto talk = eng::loadLayout("talk.csb");
    auto hud = eng::loadLayout("game.csb");
    ASSERT_TRUE(talk.ok() && hud.ok());
    eng::Node* bubble = talk.value->getChildByName("bubble");
    ASSERT_NE(bubble, nullptr);
    const float boardTop = 1360;
    for (float h : {2731.f, 3414.f}) {
        const float y = (h - talk.value->contentSize().height) / 2;
        const eng::Rect r = bubble->boundingBox();
        EXPECT_GE(y + r.origin.y, boardTop) << "H " << h;
        EXPECT_LE(y + r.origin.y + r.size.height, h - hud.value->contentSize().height) << "H " << h;
    }
}

TEST_F(AssetsTest, AtlasFramesAndImageFilesLoad) {
    auto& cache = eng::SpriteFrameCache::get();
    cache.removeAll();
    for (const auto& [atlas, entry] : manifest()["atlases"].items()) {
        ASSERT_EQ(cache.addAtlas(atlas), "") << atlas;
        for (const auto& f : entry["frames"]) {
            eng::SpriteFrame* frame = cache.find(f.get<std::string>());
            ASSERT_NE(frame, nullptr) << f;
            EXPECT_GT(frame->size().width, 0.f) << f;
        }
    }
    for (const auto& f : manifest()["image_files"]) {
        auto tex = eng::TextureCache::get().load(f.get<std::string>());
        EXPECT_TRUE(tex.ok()) << tex.error;
    }
    // Drawn at scale 2, blocks fill most of a board cell (153.6 x 135) without touching their neighbours.
    for (const char* c : {"pink", "blue", "orange", "green", "white"})
        for (int look = 1; look <= 2; ++look) {
            eng::SpriteFrame* f = cache.find(std::string("cube/cube_") + c + "_" + std::to_string(look) + ".png");
            ASSERT_NE(f, nullptr);
            EXPECT_LE(f->size().width * 2, 153.6f);
            EXPECT_LE(f->size().height * 2, 135.f);
            EXPECT_GE(f->size().width * 2, 120.f);
        }
}

// Phones commonly refuse textures over 2048 pixels a side; every picture decodes.
TEST_F(AssetsTest, EveryPictureDecodesWithinPhoneTextureLimits) {
    namespace fs = std::filesystem;
    const fs::path root = eng::Assets::get().root();
    int pictures = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".png" && e.path().extension() != ".mpix") continue;
        std::string name = fs::relative(e.path(), root).generic_string();
        auto tex = eng::TextureCache::get().load(name);
        ASSERT_TRUE(tex.ok()) << tex.error;
        EXPECT_LE(tex.value->width(), 2048) << name;
        EXPECT_LE(tex.value->height(), 2048) << name;
        // Loading reads the size; the pixels decode on first use.
        EXPECT_EQ(tex.value->pixels().size(), size_t(tex.value->width()) * size_t(tex.value->height()) * 4) << name;
        tex.value->releasePixels();
        ++pictures;
    }
    EXPECT_GT(pictures, 0);
}

// Frames used on screens outside a level must come with those screens'
// layouts, since leaving a level empties the frame cache.
TEST_F(AssetsTest, ScreensOutsideALevelBringTheirFrames) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> uses = {
        {"settings.csb",
         {"UI/btn_music_on.png", "UI/btn_music_off.png", "UI/btn_sound_on.png", "UI/btn_sound_off.png",
          "UI/btn_double_on.png", "UI/btn_double_off.png"}},
        {"shop_item.csb", {"UI/xin.png"}},
        {"card.csb", {"UI/shop_gold_1.png", "UI/shop_gold_2.png", "UI/shop_gold_4.png", "UI/target_pass.png"}},
        {"game.csb", {"cube/cube1_on.png", "cube/cube5_on.png", "UI/target_pass.png"}},
    };
    for (const auto& [layout, frames] : uses) {
        eng::SpriteFrameCache::get().removeAll();
        eng::clearLayoutCache();
        auto loaded = eng::loadLayout(layout);
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        for (const auto& f : frames) EXPECT_NE(eng::SpriteFrameCache::get().find(f), nullptr) << layout << ": " << f;
    }
}

TEST_F(AssetsTest, BitmapFontsCoverWhatTheyShow) {
    for (const auto& name : manifest()["fonts"]["bitmap"]) {
        auto font = eng::BitmapFont::load(name.get<std::string>());
        ASSERT_TRUE(font.ok()) << font.error;
        for (char c : std::string("0123456789X:")) EXPECT_NE(font.value->glyph(uint32_t(c)), nullptr) << name << " " << c;
        EXPECT_NE(font.value->page(0), nullptr);
    }
    // Every label of every layout can show its own text.
    for (const auto& [name, entry] : manifest()["layouts"].items()) {
        auto loaded = eng::loadLayout(name);
        ASSERT_TRUE(loaded.ok());
        forEachNode(loaded.value.get(), [&](eng::Node* n) {
            auto* l = dynamic_cast<eng::Label*>(n);
            if (!l) return;
            ASSERT_NE(l->font(), nullptr) << name << " " << n->name();
            for (uint32_t cp : eng::decodeUtf8(l->text()))
                EXPECT_NE(l->font()->glyph(cp), nullptr) << name << " " << n->name() << " U+" << std::hex << cp;
        });
    }
}

TEST_F(AssetsTest, SystemFontHasEveryGlyphOfTheTexts) {
    auto font = eng::TrueTypeFont::load("default");
    ASSERT_TRUE(font.ok()) << font.error;
    for (const auto& t : manifest()["texts"]) {
        for (uint32_t cp : eng::decodeUtf8(t["text"].get<std::string>()))
            EXPECT_TRUE(font.value->hasGlyph(cp)) << t["text"] << " U+" << std::hex << cp;
    }
}

// The longest text the game sets in each text widget fits its box.
TEST_F(AssetsTest, TextWidgetsHoldTheirLongestText) {
    struct Use {
        std::string layout, path, wherePrefix;
    };
    const std::vector<Use> uses = {
        {"talk.csb", "Text_1", "talk.csb/Text_1"},
        {"teach.csb", "Text_1", "teach.csb/Text_1"},
        {"guide_left.csb", "Text_1", "guide_left.csb or"},
        {"guide_right.csb", "Text_1", "guide_left.csb or"},
        {"level_start.csb", "Panel_1/text_challenge_goal", "level_start.csb/Panel_1/text_challenge_goal"},
        {"gameend.csb", "Panel_1/text_revive_bonus", "gameend.csb/Panel_1/text_revive_bonus (challenge"},
        {"shop_item.csb", "Panel_1/item_desc", "shop_item.csb/Panel_1/item_desc"},
    };
    auto fits = [](eng::TextWidget* w, const std::string& text) {
        w->setText(text);
        auto font = eng::TrueTypeFont::load(w->fontName());
        if (!font.ok()) return false;
        float lines = float(w->lines().size());
        return lines * font.value->metrics(w->fontSize()).lineHeight() <= w->boxSize().height;
    };
    // Wrapped Chinese reads badly with one or two characters left alone on a
    // line, or with a comma or closing mark starting one.
    auto breaksWell = [](eng::TextWidget* w, const std::string& text) {
        w->setText(text);
        const auto lines = w->lines();
        if (lines.size() < 2) return true;
        for (const auto& l : lines) {
            const auto cps = eng::decodeUtf8(l);
            if (cps.size() <= 2) return false;
            if (cps[0] == 0xFF0C || cps[0] == 0x3002 || cps[0] == 0xFF01 || cps[0] == 0xFF1F || cps[0] == 0x3001)
                return false;
        }
        return true;
    };
    // The text box keeps a margin inside what frames it: the speech bubble
    // beside it (whose picture has a rim of about 30 points) or its card.
    auto padded = [](eng::TextWidget* w) {
        constexpr float kMargin = 40, kBubbleRim = 30;
        eng::Node* parent = w->parent();
        float left = 0, right = parent->contentSize().width;
        if (eng::Node* bubble = parent->getChildByName("bubble")) {
            const eng::Rect r = bubble->boundingBox();
            left = r.origin.x + kBubbleRim;
            right = r.origin.x + r.size.width - kBubbleRim;
        }
        const eng::Rect box = w->boundingBox();
        return box.origin.x >= left + kMargin && box.origin.x + box.size.width <= right - kMargin;
    };
    for (const auto& u : uses) {
        auto loaded = eng::loadLayout(u.layout);
        ASSERT_TRUE(loaded.ok());
        auto* w = dynamic_cast<eng::TextWidget*>(resolve(loaded.value.get(), u.path));
        ASSERT_NE(w, nullptr) << u.layout << " " << u.path;
        EXPECT_TRUE(padded(w)) << u.layout << ": text box runs to the edge of its frame";
        int checked = 0;
        for (const auto& t : manifest()["texts"]) {
            if (t["where"].get<std::string>().rfind(u.wherePrefix, 0) != 0) continue;
            EXPECT_TRUE(fits(w, t["text"])) << u.layout << ": " << t["text"];
            EXPECT_TRUE(breaksWell(w, t["text"])) << u.layout << ": " << t["text"] << " breaks badly";
            ++checked;
        }
        EXPECT_GT(checked, 0) << "no manifest text for " << u.layout;
    }
    // The normal-run revive line is put together from a prefix, the gift and a suffix.
    auto end = eng::loadLayout("gameend.csb");
    ASSERT_TRUE(end.ok());
    auto* w = dynamic_cast<eng::TextWidget*>(resolve(end.value.get(), "Panel_1/text_revive_bonus"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(fits(w, "继续游戏概率获得20000分奖励"));
}

TEST_F(AssetsTest, ParticleFilesLoadWithTheirTextures) {
    for (const auto& p : manifest()["particles"]) {
        std::string name = p;
        auto text = eng::Assets::get().readText(name);
        ASSERT_TRUE(text.ok()) << text.error;
        auto cfg = eng::parseParticles(text.value, name);
        ASSERT_TRUE(cfg.ok()) << cfg.error;
        auto sys = eng::ParticleSystem::create(name);
        EXPECT_TRUE(sys->isActive()) << name;
    }
    EXPECT_EQ(reportedErrors(), "");
}

TEST_F(AssetsTest, SkeletonsHaveEveryAnimationWithSensibleLengths) {
    for (const auto& [folder, entry] : manifest()["skeletons"].items()) {
        SCOPED_TRACE(folder);
        auto data = eng::SkeletonData::load(folder + "/skeleton.json", folder + "/skeleton.atlas");
        ASSERT_TRUE(data.ok()) << data.error;
        for (const auto& a : entry["animations"]) {
            const eng::AnimationData* anim = data.value->findAnimation(a.get<std::string>());
            ASSERT_NE(anim, nullptr) << a;
            // The game removes most effects after 1 to 3 s; loops should not crawl either.
            EXPECT_GE(anim->duration, 0.4f) << a;
            EXPECT_LE(anim->duration, 3.0f) << a;
        }
    }
}

// Seconds of audio in an MP3 stream, walking its frame headers (layer III,
// MPEG 1, 2 and 2.5); -1 if the data stops being a chain of frames.
double mp3Seconds(const std::vector<uint8_t>& b) {
    size_t i = 0;
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        i = 10 + ((size_t(b[6]) << 21) | (size_t(b[7]) << 14) | (size_t(b[8]) << 7) | size_t(b[9]));
    static const int kRates1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    double seconds = 0;
    int frames = 0;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) break;
        int version = (b[i + 1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        int layer = (b[i + 1] >> 1) & 3;    // 1: layer III
        int rateIndex = b[i + 2] >> 4, srIndex = (b[i + 2] >> 2) & 3, padding = (b[i + 2] >> 1) & 1;
        if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || srIndex == 3) return -1;
        static const int kSr[] = {44100, 48000, 32000};
        int sr = kSr[srIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
        int kbps = version == 3 ? kRates1[rateIndex - 1] : kRates2[rateIndex - 1];
        int samples = version == 3 ? 1152 : 576;
        size_t length = size_t(samples / 8 * kbps * 1000 / sr + padding);
        seconds += double(samples) / sr;
        i += length;
        ++frames;
    }
    if (frames == 0) return -1;
    if (i == b.size()) return seconds;
    // What is left may only be an ID3v1 tag; a frame cut short means a broken file.
    bool tag = i < b.size() && b.size() - i == 128 && b[i] == 'T' && b[i + 1] == 'A' && b[i + 2] == 'G';
    return tag ? seconds : -1;
}

TEST_F(AssetsTest, SoundsAreMp3FilesOfFittingLength) {
    struct Kind {
        std::vector<std::string> names;
        double minS, maxS;
    };
    std::vector<Kind> kinds = {{{}, 0.05, 3.0}, {{"sound/bg_main_music.mp3", "sound/bg_fight_music.mp3"}, 60, 90},
                               {{"sound/win.mp3", "sound/lose.mp3"}, 1, 5}};
    for (const auto& s : manifest()["sounds"]["effects"]) kinds[0].names.push_back(s);
    std::set<std::string> music;
    for (const auto& s : manifest()["sounds"]["music"]) music.insert(s);
    EXPECT_EQ(music, (std::set<std::string>{"sound/bg_main_music.mp3", "sound/bg_fight_music.mp3", "sound/win.mp3",
                                            "sound/lose.mp3"}));
    for (const auto& k : kinds)
        for (const auto& name : k.names) {
            auto bytes = eng::Assets::get().readBytes(name);
            ASSERT_TRUE(bytes.ok()) << bytes.error;
            double s = mp3Seconds(bytes.value);
            EXPECT_GE(s, k.minS) << name;
            EXPECT_LE(s, k.maxS) << name;
        }
}

}  // namespace
