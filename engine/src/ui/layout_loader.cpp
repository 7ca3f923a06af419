/*
 * Builds node trees from named layout files and hands out their timelines and textures. The
 * loading functions go through readLayout(), which parses a file once and shares the immutable
 * description from a static, unlocked cache. buildLayout() registers the atlases, creates the root
 * and then adds children recursively, so each load gets fresh nodes while the timeline set is
 * shared. layoutTextures() walks the same description without building nodes.
 */
#include "engine/layout_loader.h"

#include <algorithm>
#include <map>

#include "engine/bitmap_font.h"
#include "engine/button.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/panel.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/text_widget.h"
#include "engine/texture_cache.h"

namespace eng {
namespace {

// Parsed layouts by name; a file that failed to parse is remembered with its
// error so that it is reported once, not on every load.
using Cached = Result<std::shared_ptr<const LayoutDesc>>;
// std::less<> lets find() take a string_view without building a std::string for the lookup.
std::map<std::string, Cached, std::less<>>& cache() {
    static std::map<std::string, Cached, std::less<>> c;
    return c;
}

// Returns a copy of the cached result; its shared_ptr keeps the description alive even if
// clearLayoutCache() runs meanwhile.
Cached readLayout(std::string_view name) {
    if (auto it = cache().find(name); it != cache().end()) return it->second;
    Cached out;
    auto text = Assets::get().readText(name);
    if (!text.ok()) {
        out.error = text.error;  // already reported by the resolver; not cached, the file may appear
        return out;
    }
    auto parsed = parseLayout(text.value, name);
    if (parsed.ok()) {
        out.value = std::make_shared<const LayoutDesc>(std::move(parsed.value));
    } else {
        out.error = parsed.error;
        log::error(parsed.error);
    }
    // Failures are stored as well, so a corrected file is parsed again only after
    // clearLayoutCache().
    cache().emplace(std::string(name), out);
    return out;
}

// Anything that is not a frame counts as a file, so callers check for an empty image first.
ImageSource sourceOf(const LayoutImage& img) {
    return img.from == LayoutImage::From::Frame ? ImageSource::Frame : ImageSource::File;
}

RefPtr<Node> createNode(const LayoutNodeDesc& d) {
    switch (d.kind) {
        case LayoutKind::Node: return Node::create();
        case LayoutKind::Sprite: {
            if (d.image.from == LayoutImage::From::Frame) return Sprite::createWithFrameName(d.image.name);
            if (d.image.from == LayoutImage::From::File) return Sprite::createWithFile(d.image.name);
            return Sprite::create();
        }
        case LayoutKind::Label: return Label::create(d.text, d.font);
        case LayoutKind::Text: {
            auto t = TextWidget::create(d.text, d.font, d.fontSize);
            t->setHorizontalAlign(d.align);
            // A dimension that is not given becomes 0: only w = 200 makes the box {200, 0}.
            if (d.width || d.height) t->setBoxSize({d.width.value_or(0), d.height.value_or(0)});
            return t;
        }
        case LayoutKind::Button: {
            auto b = Button::create();
            // The normal image also sizes the button, so it has to be loaded before applyCommon()
            // reads contentSize() to fill in a missing dimension.
            if (!d.normal.empty()) b->loadTextureNormal(d.normal.name, sourceOf(d.normal));
            if (!d.pressed.empty()) b->loadTexturePressed(d.pressed.name, sourceOf(d.pressed));
            if (!d.disabled.empty()) b->loadTextureDisabled(d.disabled.name, sourceOf(d.disabled));
            // Buttons take touches unless the layout says otherwise; panels need an explicit
            // "touch": true.
            b->setTouchEnabled(d.touch.value_or(true));
            return b;
        }
        case LayoutKind::Panel: {
            auto p = Panel::create();
            if (d.bgColor) p->setBackgroundColor(*d.bgColor, d.bgOpacity);
            if (!d.image.empty()) p->setBackgroundImage(d.image.name, sourceOf(d.image));
            p->setTouchEnabled(d.touch.value_or(false));
            return p;
        }
        case LayoutKind::Scroll: {
            auto s = ScrollView::create();
            s->setScrollEnabled(d.scrollEnabled);
            return s;
        }
    }
    // Reached only if kind holds a value outside the cases above, each of which returns.
    return Node::create();
}

// Kinds that show an image or text are placed by their centre, containers by their origin corner.
Vec2 defaultAnchor(LayoutKind k) {
    switch (k) {
        case LayoutKind::Sprite:
        case LayoutKind::Label:
        case LayoutKind::Text:
        case LayoutKind::Button: return {0.5f, 0.5f};
        default: return {0, 0};
    }
}

// Common keys; the size only where the kind does not size itself.
void applyCommon(Node& n, const LayoutNodeDesc& d) {
    n.setName(d.name);
    n.setTag(d.tag);
    n.setPosition(d.position);
    n.setAnchorPoint(d.anchor.value_or(defaultAnchor(d.kind)));
    n.setVisible(d.visible);
    n.setOpacity(d.opacity);
    n.setColor(d.color);
    n.setScaleX(d.scaleX);
    n.setScaleY(d.scaleY);
    n.setRotation(d.rotation);
    bool sizedByContent = d.kind == LayoutKind::Sprite || d.kind == LayoutKind::Label || d.kind == LayoutKind::Text;
    // A dimension left out keeps its current value: a button with a 120x40 normal image and only w
    // = 200 becomes 200x40.
    if (!sizedByContent && (d.width || d.height)) {
        Size s = n.contentSize();
        n.setContentSize({d.width.value_or(s.width), d.height.value_or(s.height)});
    }
}

void buildChildren(Node& parent, const LayoutNodeDesc& d) {
    // Null for other parents. The inner size is set after the loop, once the scroll view has its
    // children.
    auto* scroll = dynamic_cast<ScrollView*>(&parent);
    for (const LayoutNodeDesc& c : d.children) {
        RefPtr<Node> child = createNode(c);
        applyCommon(*child, c);
        // The child's whole subtree is finished before the child joins its parent.
        buildChildren(*child, c);
        parent.addChild(child, c.z);  // a scroll view puts it into its content
    }
    // Fresh content starts with its top at the view's top.
    if (scroll) scroll->setInnerContainerSize(d.inner);
}

}  // namespace

LayoutRoot::LayoutRoot(std::string layoutName, std::shared_ptr<const TimelineSet> timelines)
    : layoutName_(std::move(layoutName)), timelines_(std::move(timelines)) {}

RefPtr<LayoutRoot> LayoutRoot::create(std::string layoutName, std::shared_ptr<const TimelineSet> timelines) {
    return RefPtr<LayoutRoot>(new LayoutRoot(std::move(layoutName), std::move(timelines)));
}

RefPtr<LayoutRoot> buildLayout(const LayoutDesc& desc) {
    // Atlases go first because createNode() looks frames up by name while the tree is being built.
    for (const std::string& atlas : desc.atlases) SpriteFrameCache::get().addAtlas(atlas);
    // A description without timelines gets an empty set, so the root is not handed a null pointer.
    auto root = LayoutRoot::create(desc.name, desc.timelines ? desc.timelines : std::make_shared<TimelineSet>());
    applyCommon(*root, desc.root);
    // The document size replaces the root's own w and h as soon as either part is positive, so
    // {800, 0} also sets the height to 0.
    if (desc.size.width > 0 || desc.size.height > 0) root->setContentSize(desc.size);
    buildChildren(*root, desc.root);
    return root;
}

Result<RefPtr<LayoutRoot>> loadLayout(std::string_view name) {
    Result<RefPtr<LayoutRoot>> out;
    auto desc = readLayout(name);
    if (!desc.ok()) {
        out.error = desc.error;
        return out;
    }
    out.value = buildLayout(*desc.value);
    return out;
}

Result<std::shared_ptr<const TimelineSet>> loadTimelines(std::string_view name) {
    Result<std::shared_ptr<const TimelineSet>> out;
    auto desc = readLayout(name);
    if (!desc.ok()) {
        out.error = desc.error;
        return out;
    }
    // The set is shared with the cached description, not copied, and outlives a cleared cache
    // while the caller holds it.
    out.value = desc.value->timelines;
    return out;
}

namespace {

// Appends in depth-first order and may add the same texture repeatedly; layoutTextures() removes
// repeats and nulls. Images that cannot be found are skipped.
void addTexturesOf(const LayoutNodeDesc& d, std::vector<RefPtr<Texture>>& out) {
    for (const LayoutImage* img : {&d.image, &d.normal, &d.pressed, &d.disabled}) {
        if (img->from == LayoutImage::From::Frame) {
            if (SpriteFrame* f = SpriteFrameCache::get().find(img->name)) out.push_back(f->textureRef());
        } else if (img->from == LayoutImage::From::File) {
            if (auto t = TextureCache::get().load(img->name)) out.push_back(t.value);
        }
    }
    // A label's glyphs live on the pages of its bitmap font, so each page counts as a texture of
    // the layout.
    if (d.kind == LayoutKind::Label && !d.font.empty()) {
        if (auto font = BitmapFont::load(d.font))
            for (int i = 0; i < font.value->pageCount(); ++i) out.push_back(RefPtr<Texture>(font.value->page(i)));
    }
    for (const auto& c : d.children) addTexturesOf(c, out);
}

}  // namespace

std::vector<RefPtr<Texture>> layoutTextures(std::string_view name) {
    std::vector<RefPtr<Texture>> out;
    auto desc = readLayout(name);
    // A layout that cannot be read gives an empty list; the error text is not passed on.
    if (!desc.ok()) return out;
    for (const std::string& atlas : desc.value->atlases) SpriteFrameCache::get().addAtlas(atlas);
    addTexturesOf(desc.value->root, out);
    // Once each, in the order first shown.
    std::vector<RefPtr<Texture>> unique;
    // A linear search keeps the order that a set would lose: A, B, A becomes A, B. The moved-from
    // entries of out are not used again.
    for (auto& t : out)
        if (t && std::find(unique.begin(), unique.end(), t) == unique.end()) unique.push_back(std::move(t));
    return unique;
}

// The next load reads its file again, including one that failed to parse. Trees already built keep
// their timelines through their own shared_ptr.
void clearLayoutCache() { cache().clear(); }

}  // namespace eng
