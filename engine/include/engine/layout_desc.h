#pragma once
// A layout file parsed into plain data, before any node exists. Loading a
// layout builds a fresh node tree from this each time (layout_loader.h).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/geometry.h"
#include "engine/text_align.h"
#include "engine/timeline.h"

namespace eng {

enum class LayoutKind { Node, Sprite, Label, Text, Button, Panel, Scroll };

struct LayoutImage {
    enum class From { None, File, Frame };
    From from = From::None;
    std::string name;
    bool empty() const { return from == From::None; }
};

struct LayoutNodeDesc {
    LayoutKind kind = LayoutKind::Node;
    std::string name;
    int tag = -1;
    Vec2 position;
    std::optional<float> width, height;
    std::optional<Vec2> anchor;  // unset: the kind's default
    int z = 0;
    bool visible = true;
    uint8_t opacity = 255;
    Color3 color;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;

    LayoutImage image;  // sprite: its image; panel: the stretched background
    std::string font;   // label: .fnt; text: system font name
    std::string text;
    float fontSize = 24;
    HAlign align = HAlign::Center;
    LayoutImage normal, pressed, disabled;  // button
    std::optional<bool> touch;              // unset: the kind's default
    std::optional<Color3> bgColor;          // panel
    uint8_t bgOpacity = 255;
    Size inner;                              // scroll
    bool scrollEnabled = true;

    std::vector<LayoutNodeDesc> children;
};

struct LayoutDesc {
    std::string name;  // the asset name it was read from
    Size size;
    std::vector<std::string> atlases;
    LayoutNodeDesc root;
    std::shared_ptr<const TimelineSet> timelines;
};

// Parses layout JSON. Errors are one line: "asset <name>:<line>: <reason>" for
// syntax errors, "asset <name>: <node path>: <reason>" for wrong content.
// Nothing is logged; the caller decides.
Result<LayoutDesc> parseLayout(std::string_view text, std::string_view name);

}  // namespace eng
