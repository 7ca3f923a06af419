// Tutorial hints: item hints on a poor board, and the one-time pattern and
// triple-score hints with their dark overlay.
#include <string>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/random.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

const char* const kHammerTexts[] = {"敲一下，碍眼的家伙会消失哦", "一锤定胜负，赶紧的"};
const char* const kBrushTexts[] = {"试下刷子，整个天空都会变亮哦", "刷子刷子显神力，闯关我最牛", "刷一下，会有意想不到的惊喜哟"};
const char* const kBombTexts[] = {"用炸弹放烟花没试过吧，可以闪耀星空哟", "消除某一色所有方块，威力不可小觑", "成功逆袭就差这一弹"};

}  // namespace

// The kind decides how the hint can end: 1 to 3 are item hints that only time out, while 6 and 7
// also lay a dark overlay whose touch ends them early. Any other kind is logged and returns before
// guideShown is set.
void Game::guide(int kind, eng::Vec2 point) {
    const bool itemHint = kind >= 1 && kind <= 3;
    if (!itemHint && kind != 6 && kind != 7) {
        eng::log::error(std::string("guide: unknown kind ") + std::to_string(kind));
        return;
    }
    guideShown = true;
    const float V = eng::Director::get().visibleSize().height;
    auto layout = kit::loadLayout(itemHint ? "teach.csb" : point.x < 768 ? "guide_right.csb" : "guide_left.csb");
    auto* text = kit::find(layout.get(), "Text_1");

    if (itemHint) {
        static constexpr float kX[] = {0, 180, 360};
        layout->setPosition(kX[kind - 1], V - kit::kFullScreenHeight);
        addChild(layout, 2, "guideLayer");
        // Drawn from the effect generator, so picking a text does not advance the board's draws.
        // The upper bound must match the array's length: a draw of 3 reads index 2, the last of
        // three texts.
        auto& rnd = kit::effectRandom();
        if (kind == 1)
            kit::setText(text, kHammerTexts[rnd.intInRange(1, 2) - 1]);
        else if (kind == 2)
            kit::setText(text, kBrushTexts[rnd.intInRange(1, 3) - 1]);
        else
            kit::setText(text, kBombTexts[rnd.intInRange(1, 3) - 1]);
    } else {
        addChild(layout, 4, "guideLayer");
        // Puts the layout's own spot (1017, 1334) on the point: for (1100, 1500) the layout moves
        // to (83, 166).
        layout->setPosition(point - eng::Vec2{1017, 1334});
        kit::setText(text, kind == 6 ? "消除8个方块以上可以点亮哦" : "点亮全部图案可以激活3倍积分");
        if (auto* hand = kit::find(layout.get(), "teach_hand")) hand->setVisible(false);
        auto black = kit::loadLayout("black.csb");
        // One order below the guide's 4, so the hint stays bright above the darkness.
        addChild(black, 3, "blackLayer");
        if (kind == 6)
            kit::onTouch(kit::find(black.get(), "Panel_1"), [this](eng::Node* s, eng::TouchPhase k) { exitBlack(s, k); });
        else
            kit::onTouch(kit::find(black.get(), "Panel_1"),
                         [this](eng::Node* s, eng::TouchPhase k) { exitBlackTribble(s, k); });
    }
    kit::playTimeline(layout.get(), "loop", true);
    runAction(act::sequence({act::delay(4.0), act::call([this] { removeGuide(); })}));
}

void Game::removeGuide() {
    // Loops per name because guide() does not clear an earlier hint, so two children can share
    // one. With none left it does nothing.
    for (const char* name : {"guideLayer", "blackLayer"})
        while (auto* n = getChildByName(name)) n->removeFromParent();
}

void Game::exitBlack(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) removeGuide();
}

// The overlay goes before the period starts, so the shaking board is seen undimmed.
void Game::exitBlackTribble(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    removeGuide();
    tribble();
}
