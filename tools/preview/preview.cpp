// Renders every layout alone, a few screens assembled with sample content and
// the skeletons at a few moments, with the engine's software renderer. For
// looking at the art; nothing here is a test.
//
//   morlo_asset_preview [assets dir] [output dir]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/layout_loader.h"
#include "engine/node.h"
#include "engine/particle_system.h"
#include "engine/random.h"
#include "engine/scroll_view.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "engine/software_renderer.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/text_widget.h"
#include "engine/timeline.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Full-screen pictures cover 1536 by 2731 units, close to 9:16, while the director's design height
// in main is 2800. Hence the recurring (kV - 2800) terms, which are negative: half of it, -34.5,
// centres a 2800-tall window.
constexpr float kW = 1536, kV = 2731;
// Set once in main before the first save, which joins it and the picture's name with a slash.
std::string outDir;

// The size is in scene units. The same scale goes to the rasterizer and the image size, so the
// framing stays the same at any scale: 1536 by 2731 at 0.5 gives 768 by 1365, the half pixel being
// cut off. A failed write is printed and the run goes on.
void save(Node* root, const std::string& name, float w, float h, float scale = 0.5f) {
    RasterOptions o;
    o.scale = scale;
    Image img = renderScene(root, int(w * scale), int(h * scale), o, {40, 36, 52, 255});
    std::string err = savePng(img, outDir + "/" + name + ".png");
    if (!err.empty()) std::fprintf(stderr, "%s\n", err.c_str());
}

// A layout that fails to load is reported and replaced by an empty node, so callers can place and
// add the result without a null check. Lookups inside it can still find nothing, which is why many
// of them are tested before use.
RefPtr<Node> load(const std::string& name) {
    auto r = loadLayout(name);
    if (!r) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return Node::create();
    }
    return r.value;
}

// Like findNodeByPath, but steps into a scroll view's scrolled content.
Node* findPath(Node* root, std::string_view path) {
    // For "ScrollView/morlo" the first pass looks up "ScrollView" and cuts 11 characters, the
    // second looks up "morlo" and stops as no slash is left. A missing segment ends the loop with
    // null; an empty path gives back the root.
    Node* n = root;
    while (n && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        // The branches differ just in the static type through which getChildByName is called, so
        // the cast must stay for the scroll view's own lookup to be used.
        if (auto* sv = dynamic_cast<ScrollView*>(n)) n = sv->getChildByName(seg);
        else n = n->getChildByName(seg);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return n;
}

// Runs the director for `seconds` so timelines and actions settle.
void settle(double seconds) {
    // Fixed steps of 1/60 s instead of wall time keep the pictures independent of the machine's
    // speed; 0.25 s is about 15 steps. The steps go to the director, so the scene must have been
    // handed to runWithScene first.
    for (double t = 0; t < seconds; t += 1.0 / 60) Director::get().step(1.0 / 60);
}

// Builds a skeleton and advances it to about `at` seconds. An empty `anim` sets no animation. The
// result is a starting point: steps run after it joins a scene may move it on, so callers that
// need the exact moment don't call settle.
RefPtr<SkeletonAnimation> skel(const std::string& folder, const std::string& anim, bool loop, float at) {
    auto s = SkeletonAnimation::createWithFiles(folder + "/skeleton.json", folder + "/skeleton.atlas", 1.0f);
    if (!anim.empty()) s->setAnimation(0, anim, loop);
    // Needed for `at` of 0, where the loop below doesn't run and this is the one update the
    // skeleton gets.
    s->update(0);
    for (float t = 0; t < at; t += 1.0f / 60) s->update(1.0f / 60);
    return s;
}

void layoutsAlone() {
    // The iterator doesn't descend into subfolders and its order is unspecified, so nothing here
    // may depend on which layout comes first.
    for (auto& e : fs::directory_iterator(Assets::get().root())) {
        if (e.path().extension() != ".csb") continue;
        std::string name = e.path().filename().string();
        auto scene = Scene::create();
        Director::get().runWithScene(scene);
        auto root = load(name);
        scene->addChild(root);
        Size s = root->contentSize();
        // A layout with no width of its own, such as the empty node load returns on failure, still
        // needs a picture size. Just the width is tested, and both dimensions are then replaced.
        if (s.width <= 0) s = {kW, 2800};
        if (auto* set = root->getChildByName("noop")) (void)set;
        // The timeline has to be started before settle, so that the picture shows the layout after
        // its opening animation has had 1.5 s to run.
        playTimeline(root.get(), "show");
        settle(1.5);
        save(scene.get(), "layout_" + e.path().stem().string(), s.width, s.height);
    }
}

// Builds the menu or the challenge map on the same world backdrop. Content that belongs to the map
// goes into the scroll view, while heads and windows go straight into the scene.
void menuScreen(bool challenge) {
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    auto world = load("world.csb");
    Size ws = world->contentSize();
    // Splits the height difference 3 to 2. A world 2800 tall would sit at -69 * 3 / 5 = -41.4, so
    // 41.4 units fall outside at the origin's side and 27.6 at the other.
    world->setPosition(0, (kV - ws.height) * 3 / 5);
    scene->addChild(world, 0, 299);
    auto* scroll = findNodeByPath<ScrollView>(world.get(), "ScrollView");
    // A marker in the layout: the mascot takes its position and joins the same scroll view, so no
    // conversion between coordinate spaces is needed.
    Node* spot = findPath(world.get(), "ScrollView/morlo");
    auto mascot = skel("animation/morlo", challenge ? "fengkuang_xunhuan" : "fengmian_huxi", true, 0.3f);
    if (spot) mascot->setPosition(spot->position());
    if (scroll) scroll->addChild(mascot, 1, 418);
    if (!challenge) {
        auto menu = load("start.csb");
        menu->setPosition(0, 700);
        if (scroll) scroll->addChild(menu, 4, 300);
        playTimeline(menu.get(), "show");
        auto head = load("start_head.csb");
        head->setPosition(0, kV - head->contentSize().height);
        scene->addChild(head, 4, 301);
        playTimeline(head.get(), "show");
    } else {
        auto map = load("challenge.csb");
        map->setPosition(0, 700);
        if (scroll) scroll->addChild(map, 1);
        // Tags 44 to 47 are the first four map nodes. Nodes 1 to 3 get one light animation and
        // node 4 another.
        for (int n = 1; n <= 4; ++n) {
            Node* b = map->getChildByTag(43 + n);
            if (!b) continue;
            auto light = skel("animation/select_light", n == 4 ? "guangqia_dangqian" : "guanqia_yiguo", true, 0.4f);
            // The light is added to the scroll view and not to the map, so the map's own offset of
            // 700 must be added. Change both numbers together.
            light->setPosition(b->position().x, b->position().y + 700);
            if (scroll) scroll->addChild(light, 3);
        }
        // Nodes 5 to 16 are tinted in three parts, found by tags 48 to 59, 148 to 159 and 247 to
        // 258. A part that isn't found is passed over.
        for (int n = 5; n <= 16; ++n) {
            if (Node* b = map->getChildByTag(43 + n)) b->setColor({99, 110, 122});
            if (Node* c = map->getChildByTag(143 + n)) c->setColor({61, 153, 159});
            if (Node* d = map->getChildByTag(242 + n)) d->setColor({42, 42, 59});
        }
        auto head = load("challenge_head.csb");
        head->setPosition(0, kV - head->contentSize().height);
        scene->addChild(head, 4);
        auto timer = load("countdown.csb");
        if (Node* p = timer->getChildByName("Panel_1")) p->setScale(0.5f);
        auto* min = findNodeByPath<Label>(timer.get(), "Panel_1/min");
        if (min) min->setText("12");
        auto* sec = findNodeByPath<Label>(timer.get(), "Panel_1/sec");
        if (sec) sec->setText("34");
        // These coordinates are in the head's space, because the timer becomes its child on the
        // next line.
        timer->setPosition(945, 2568);
        head->addChild(timer, 4);
        playTimeline(head.get(), "show");
    }
    settle(1.2);
    save(scene.get(), challenge ? "screen_challenge" : "screen_menu", kW, kV);
    // The challenge scene is used twice. Its first picture must be saved before this window is
    // added, or the window would appear in both.
    if (challenge) {
        auto win = load("level_start.csb");
        win->setPosition(0, (kV - 2800) / 2);
        if (auto* t = findNodeByPath(win.get(), "Panel_1/text_challenge_goal"))
            if (auto* tw = dynamic_cast<TextWidget*>(t)) tw->setText("90s搜集80个紫色方块");
        scene->addChild(win, 4, 210);
        playTimeline(win.get(), "show");
        settle(0.8);
        save(scene.get(), "screen_level_start", kW, kV);
    }
}

// Draws the game board with one extra on top, chosen by `dialog`. Names ending in .csb are layouts
// to load; "guide", "triple" and "effects" are modes built by hand here, and an empty string gives
// the bare board.
void gameScreen(const std::string& dialog) {
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    // Must come before the createWithFrameName calls below, which find their pictures by frame
    // name.
    SpriteFrameCache::get().addAtlas("Plist.plist");
    auto world = load("world.csb");
    world->setPosition(0, (kV - world->contentSize().height) * 3 / 5);
    scene->addChild(world, 0, 299);
    auto* scroll = findNodeByPath<ScrollView>(world.get(), "ScrollView");
    Node* spot = findPath(world.get(), "ScrollView/morlo");
    auto mascot = skel("animation/morlo", dialog == "gameend.csb" ? "zhandou_shibai_xunhuan" : "zhandou_huxi", true, 0.5f);
    if (spot) mascot->setPosition(spot->position());
    if (scroll) scroll->addChild(mascot, 1, 418);
    if (scroll && spot) {
        auto bonus = skel("animation/bonus", "quanpin_xunhuan", true, 0.5f);
        bonus->setPosition(spot->position().x - 350, spot->position().y + 803);
        // The bonus skeleton is in the scene for every dialog but made fully transparent unless
        // the mode is "triple".
        bonus->setOpacity(dialog == "triple" ? 255 : 0);
        scroll->addChild(bonus, 0);
        if (dialog == "triple") {
            auto count = load("countdown.csb");
            // Chained from the bonus, itself at spot + (-350, 803), so the countdown ends up at
            // spot + (-650, 133). Moving the bonus moves both.
            count->setPosition(bonus->position().x - 300, bonus->position().y - 670);
            for (auto* n : {findNodeByPath(count.get(), "Panel_1/min"), findNodeByPath(count.get(), "Panel_1/sec"),
                            findNodeByPath(count.get(), "Panel_1/maohao")})
                if (n) n->setColor({0, 246, 255});
            if (auto* sec = findNodeByPath<Label>(count.get(), "Panel_1/sec")) sec->setText("08");
            scroll->addChild(count, 0);
        }
    }
    // Holds everything in front of the world. It is left at the origin, so its children use the
    // picture's coordinates directly.
    auto game = Node::create();
    game->setContentSize({kW, kV});
    scene->addChild(game, 1);
    auto hud = load("game.csb");
    hud->setPosition(0, kV - hud->contentSize().height);
    game->addChild(hud, 1, 201);
    playTimeline(hud.get(), "show");
    auto rune = load("rune.csb");
    rune->setPosition(0, (kV - rune->contentSize().height) * 3 / 5);
    game->addChild(rune, 0);
    if (auto* l = findNodeByPath<Label>(hud.get(), "Panel_1/num_score")) l->setText("12345");
    if (auto* l = findNodeByPath<Label>(hud.get(), "Panel_1/num_target")) {
        l->setText("4500");
        l->setColor({166, 247, 5});
    }
    if (auto* n = findNodeByPath(hud.get(), "Panel_1/text_goal_16")) n->setColor({166, 247, 5});
    if (auto* l = findNodeByPath<Label>(hud.get(), "Panel_1/num_gold")) l->setText("88");
    if (auto* l = findNodeByPath<Label>(hud.get(), "Panel_1/num_level")) l->setText("3");
    const char* items[] = {"xunhuan_chuizi", "xunhuan_shuazi", "xunhuan_lei"};
    // Entry i belongs to items[i]. The use_item dialogs below read the same positions to put their
    // light on the matching icon.
    const float ix[] = {1061, 1240, 1412};
    for (int i = 0; i < 3; ++i) {
        auto icon = skel("animation/item", items[i], true, 0.4f * float(i));
        icon->setPosition(ix[i], kV - 255);
        game->addChild(icon, 1);
        auto num = Label::create(std::to_string(i + 1), "text/MyFont.fnt");
        num->setPosition(ix[i] + 10, kV - 270);
        num->setScale(0.6f);
        game->addChild(num, 1);
    }
    for (int c = 0; c < 2; ++c) {
        Node* slot = rune->getChildByTag(c);
        if (!slot) continue;
        auto lit = Sprite::createWithFrameName("cube/cube" + std::to_string(c + 1) + "_on.png");
        // The slot's position is relative to the rune layout but the sprite goes into `game`, so
        // the rune's y is added. Its x is 0 and needs no term.
        lit->setPosition(slot->position().x, slot->position().y + rune->position().y);
        lit->setScale(2.0f);
        game->addChild(lit, 0, 401 + c);
    }
    const char* colours[] = {"pink", "blue", "orange", "green", "white"};
    // The fixed seed repeats the same board on each run of a build. Adding or removing a draw
    // changes every block after it.
    Random rnd(11);
    for (int col = 1; col <= 10; ++col)
        for (int row = 1; row <= 10; ++row) {
            // Keeps just the bottom row for the level end. It skips before drawing random numbers,
            // so these ten blocks needn't match the bottom row of the other pictures.
            if (dialog == "levelend.csb" && row > 1) continue;
            std::string f = std::string("cube/cube_") + colours[rnd.intInRange(0, 4)] + "_" + std::to_string(rnd.intInRange(1, 2)) + ".png";
            auto b = Sprite::createWithFrameName(f);
            // Columns are 1536 / 10 = 153.6 wide and counted from the right: column 1 is centred
            // at 1459 and column 10 at 76, after truncation. Rows are 135 high, with centres from
            // 67.5 to 1282.5.
            b->setPosition(int(1536 - 153.6 * col + 76.8), 135.0f * float(row) - 67.5f);
            b->setScale(2.0f);
            // Tags run from 1001 for column 1, row 1 to 1100 for column 10, row 10, with no
            // overlap between columns.
            game->addChild(b, 2, 1000 + (col - 1) * 10 + row);
        }
    if (dialog == "talk.csb") {
        auto talk = load("talk.csb");
        talk->setPosition(0, (kV - talk->contentSize().height) / 2);
        game->addChild(talk, 3, 205);
        playTimeline(talk.get(), "show");
    } else if (dialog == "teach.csb") {
        auto t = load("teach.csb");
        t->setPosition(180, kV - 2800);
        if (auto* tw = findNodeByPath<TextWidget>(t.get(), "Text_1")) tw->setText("用炸弹放烟花没试过吧，可以闪耀星空哟");
        game->addChild(t, 2);
        playTimeline(t.get(), "loop", true);
    } else if (dialog == "guide") {
        auto black = load("black.csb");
        game->addChild(black, 3);
        Node* slot = rune->getChildByTag(1);
        auto g = load("guide_right.csb");
        Vec2 p{slot->position().x, slot->position().y + rune->position().y};
        // Shifts the layout so that its point (1017, 1334) falls on the slot's centre, which p
        // gives in the space of `game`.
        g->setPosition(p.x - 1017, p.y - 1334);
        if (auto* h = g->getChildByName("teach_hand")) h->setVisible(false);
        game->addChild(g, 4);
        playTimeline(g.get(), "loop", true);
    } else if (dialog.rfind("use_item", 0) == 0) {
        auto u = load(dialog);
        u->setPosition(0, 1450);
        game->addChild(u, 1);
        playTimeline(u.get(), "show");
        if (dialog == "use_item2.csb") {
            // Lets "show" run for half a second before the second timeline starts; the common
            // settle at the end then advances it.
            settle(0.5);
            playTimeline(u.get(), "cube_show");
        }
        auto light = skel("animation/select_light", "guangqia_dangqian", true, 0.3f);
        // "use_item" has eight characters, so dialog[8] is the digit after it: '1' gives index 0
        // and x 1061, '2' gives 1240. A new use_item name needs a digit from 1 to 3 in that place.
        light->setPosition(ix[dialog[8] - '1'], kV - 255);
        game->addChild(light, 2);
    } else if (dialog == "card.csb" || dialog == "bonus.csb" || !dialog.empty()) {
        if (dialog == "bonus.csb") {
            auto b = load("bonus.csb");
            b->setPosition(0, (kV - b->contentSize().height) * 0.6f);
            game->addChild(b, 4, 204);
            playTimeline(b.get(), "show");
        } else if (dialog != "triple" && dialog != "effects") {
            // "triple" and "effects" reach this branch as well, being non-empty, but name no
            // layout file and must not be passed to load.
            auto d = load(dialog);
            d->setPosition(0, (kV - 2800) / 2);
            game->addChild(d, 4);
            playTimeline(d.get(), "show");
            if (dialog == "card.csb") {
                // Gives the window's opening timeline a second to run before the cards are
                // changed. The settle at the end adds another second.
                settle(1.0);
                Node* p1 = d->getChildByName("Panel_1");
                int amounts[] = {3, 150, 10, 80, 1, 50, 2, 100, 4};
                for (int n = 1; n <= 9; ++n) {
                    Node* cardNode = p1->getChildByTag(2000 + n);
                    // The first five of nine cards are shown opened: the cover, tag 2301 to 2305,
                    // is removed and a prize is put on the card itself, tag 2001 to 2005.
                    if (n <= 5) {
                        if (Node* cover = p1->getChildByTag(2300 + n)) cover->removeFromParent();
                        int v = amounts[n - 1];
                        // The larger limit must be tested first. Amounts 3, 150, 10, 80 and 1 give
                        // pictures 1, 4, 2, 4 and 1, as both limits are inclusive.
                        auto pile = Sprite::createWithFrameName(v >= 80 ? "UI/shop_gold_4.png" : v >= 10 ? "UI/shop_gold_2.png" : "UI/shop_gold_1.png");
                        pile->setPosition(90, 80);
                        cardNode->addChild(pile);
                        auto amt = Label::create("X" + std::to_string(v), "text/MyFont.fnt");
                        amt->setColor({255, 255, 0});
                        amt->setScale(0.3f);
                        amt->setPosition(90, 65);
                        cardNode->addChild(amt);
                        if (n == 1) {
                            auto stamp = Sprite::createWithFrameName("UI/target_pass.png");
                            stamp->setPosition(120, 110);
                            stamp->setScale(1.5f);
                            cardNode->addChild(stamp);
                        }
                    }
                }
            }
        }
        if (dialog == "effects") {
            // a mid-sized group's explosion as the game scales it (0.45), at a few moments
            const float moments[] = {0.1f, 0.25f, 0.45f};
            for (int i = 0; i < 3; ++i) {
                // Both skeletons are placed on the same point, so each moment shows them as one
                // combined burst, at x 300, 750 and 1200.
                for (const char* name : {"guang_baoza_lan", "fangkuai_baoza_lan"}) {
                    auto e = skel("animation/boom", name, false, moments[i]);
                    e->setScale(0.45f);
                    e->setPosition(300 + 450 * float(i), 700);
                    game->addChild(e, 3);
                }
                auto w = skel("animation/boom", "zi_niubi", false, moments[i] + 0.2f);
                w->setPosition(300 + 450 * float(i), 900);
                game->addChild(w, 3);
            }
            auto f = skel("animation/frog", "lv", false, 0.3f);
            f->setPosition(300, 300);
            game->addChild(f, 3);
            auto pass = skel("animation/pass", "guoguan", false, 0.6f);
            pass->setPosition(kW / 2, (kV - 2800) * 0.6f + 1709);
            game->addChild(pass, 4);
            auto ps = ParticleSystem::create("cube_1.plist");
            ps->setPosition(1100, 400);
            game->addChild(ps, 3);
            auto fw = ParticleSystem::create("yanhua.plist");
            fw->setPosition(768, 1100);
            game->addChild(fw, 3);
            // Particle systems start empty of elapsed time, and this mode skips settle, so they
            // are advanced here by hand for 14 steps, about 0.23 s.
            for (int i = 0; i < 14; ++i) {
                ps->update(1.0f / 60);
                fw->update(1.0f / 60);
            }
        }
    }
    // Stepping the director here could carry the effects past the moments chosen above.
    if (dialog != "effects") settle(1.0);
    // The stem drops the extension: "talk.csb" becomes screen_game_talk.png, "guide" stays as it
    // is, and the empty string is named "plain".
    std::string tag = dialog.empty() ? "plain" : fs::path(dialog).stem().string();
    save(scene.get(), "screen_game_" + tag, kW, kV);
}

// Makes one sheet per skeleton folder, with a row for each animation and a column for each of four
// moments. Nothing is settled before saving, so the poses stay where skel left them.
void skeletonSheets() {
    for (auto& e : fs::directory_iterator(Assets::get().root() + "/animation")) {
        std::string folder = "animation/" + e.path().filename().string();
        auto data = SkeletonData::load(folder + "/skeleton.json", folder + "/skeleton.atlas");
        if (!data) {
            std::fprintf(stderr, "%s\n", data.error.c_str());
            continue;
        }
        const auto& anims = data.value->animations();
        const float fractions[] = {0.1f, 0.35f, 0.6f, 0.9f};
        const float cell = 700;
        // At least one row, so that a skeleton without animations still gets a picture with room
        // for its single pose.
        int rows = std::max<int>(1, int(anims.size()));
        auto scene = Scene::create();
        Director::get().runWithScene(scene);
        for (int r = 0; r < int(anims.size()); ++r)
            for (int c = 0; c < 4; ++c) {
                // Moments are shares of each animation's own length: one lasting 2 s is shown at
                // about 0.2, 0.7, 1.2 and 1.8 s.
                auto s = skel(folder, anims[r].name, false, anims[r].duration * fractions[c]);
                // Rows are counted down from the top while y grows upward. With three rows, row 0
                // is centred at 700 * 2.5 = 1750.
                s->setPosition(cell * (float(c) + 0.5f), cell * (float(rows - r) - 0.5f));
                // This skeleton is placed 120 above the bottom of its cell instead of at the
                // centre; with three rows, row 0 gives 1520.
                if (folder == "animation/morlo") s->setPosition(cell * (float(c) + 0.5f), cell * float(rows - r - 1) + 120);
                scene->addChild(s);
            }
        if (anims.empty()) {
            auto s = skel(folder, "", false, 0);
            s->setPosition(cell / 2, cell / 2);
            scene->addChild(s);
        }
        // A quarter scale keeps tall sheets manageable: each cell of 700 units becomes 175 pixels,
        // and the sheet is 700 wide.
        save(scene.get(), "skeleton_" + e.path().filename().string(), cell * 4, cell * float(rows), 0.25f);
    }
}

void particleSheet() {
    const char* files[] = {"cube_1.plist", "cube_2.plist", "cube_3.plist", "cube_4.plist", "cube_5.plist",
                           "lizi_star.plist", "lizi_star_0.plist", "yanhua.plist", "color_bar.plist"};
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    std::vector<RefPtr<ParticleSystem>> systems;
    for (int i = 0; i < 9; ++i) {
        auto ps = ParticleSystem::create(files[i]);
        // Fills a 3 by 3 grid from the top left: index 0 lands at (300, 1500) and index 8 at
        // (1500, 300). The loop's 9 must match the file list, and a longer list needs a taller
        // picture.
        ps->setPosition(300 + 600 * float(i % 3), 300 + 600 * float(2 - i / 3));
        scene->addChild(ps);
        systems.push_back(ps);
    }
    settle(0.25);
    save(scene.get(), "particles", 1800, 1800, 0.5f);
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = argc > 1 ? argv[1] : "assets";
    outDir = argc > 2 ? argv[2] : "preview";
    // Creates missing parent folders too and accepts an existing one. This overload throws on
    // failure, which ends the run before anything is drawn.
    fs::create_directories(outDir);
    // The root and the design resolution are set before the first layout is loaded, as everything
    // after this reads assets and runs scenes.
    Assets::get().setRoot(assets);
    Director::get().setDesignResolution({kW, 2800}, ResolutionPolicy::FixedWidth);
    layoutsAlone();
    menuScreen(false);
    menuScreen(true);
    for (const char* d : {"", "talk.csb", "teach.csb", "guide", "use_item1.csb", "use_item2.csb", "levelend.csb",
                          "bonus.csb", "gameend.csb", "card.csb", "pause.csb", "settings.csb", "shop_item.csb",
                          "win.csb", "triple", "effects"})
        gameScreen(d);
    skeletonSheets();
    particleSheet();
    // Printed even if some layouts or pictures failed; those are reported on stderr as they happen
    // and don't change the exit code.
    std::printf("previews written to %s\n", outDir.c_str());
    return 0;
}
