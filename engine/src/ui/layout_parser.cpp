// Layout JSON -> LayoutDesc. Every value is type- and range-checked so that a
// broken file gives one clear line instead of a half-built screen.
#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/layout_desc.h"

namespace eng {
namespace {

using nlohmann::json;

// Compared for exact equality in parseDocument(), so a file with any other format string is
// refused.
constexpr const char* kFormat = "morlo-layout 1";
// The root is depth 0, so depth 64 is still accepted and 65 is refused. This bounds the recursion
// here and in code that walks the finished description.
constexpr int kMaxDepth = 64;
// Coordinates beyond this are surely mistakes, and would overflow floats.
constexpr double kMaxCoord = 1e7;

// Thrown by fail() and turned into text by parseLayout(). On the way up, parseNode() or
// parseDocument() fills in the name that lets lineOf() find a line number.
struct ParseError {
    std::string where;  // node path or section
    std::string what;
    // Text to look for to find the line: "name": "<node>" or "<timeline>":
    std::string nodeName, timelineName;
};

// Being [[noreturn]], it can end a function such as propertyFromName() that has no value to
// return. The two name fields start empty and are filled by the catch blocks further up.
[[noreturn]] void fail(const std::string& where, std::string what) { throw ParseError{where, std::move(what), {}, {}}; }

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

double seconds(const json& v, const std::string& where, std::string_view key) {
    if (!v.is_number()) fail(where, quoted(key) + " must be a number");
    double d = v.get<double>();
    // Written as a negated in-range test so that NaN, for which every comparison is false, is
    // refused too.
    if (!(d >= 0 && d <= 1e6)) fail(where, quoted(key) + " is out of range");
    return d;  // kept double: key times must match the clock exactly
}

// Both bounds are inclusive. The check is done on the double, before narrowing, so the cast to
// float only sees values within lo and hi.
float number(const json& v, const std::string& where, std::string_view key, double lo = -kMaxCoord,
             double hi = kMaxCoord) {
    if (!v.is_number()) fail(where, quoted(key) + " must be a number");
    double d = v.get<double>();
    if (!(d >= lo && d <= hi)) fail(where, quoted(key) + " is out of range");
    return static_cast<float>(d);
}

// Accepts whole numbers in whichever form the JSON library stored them. The result is cast to int,
// so lo and hi must fit an int, and hi must not be negative because it is also compared as
// unsigned.
int integer(const json& v, const std::string& where, std::string_view key, int64_t lo, int64_t hi) {
    if (!v.is_number_integer()) {
        // 12.0 is an integer too; 12.5 is not.
        if (!v.is_number_float()) fail(where, quoted(key) + " must be an integer");
        double d = v.get<double>();
        // The magnitude test refuses NaN and infinity, and stays below 2^53, up to which a double
        // holds each integer exactly. 12.5 differs from its floor and is refused.
        if (!(std::abs(d) < 9e15) || d != std::floor(d)) fail(where, quoted(key) + " must be an integer");
        if (d < double(lo) || d > double(hi)) fail(where, quoted(key) + " is out of range");
        return static_cast<int>(d);
    }
    // The library stores non-negative literals as unsigned. Reading them as int64_t could turn a
    // huge value negative, so they are compared as uint64_t. The lower bound needs no test because
    // callers pass a lo of 0 or less.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > uint64_t(hi)) fail(where, quoted(key) + " is out of range");
        return static_cast<int>(u);
    }
    auto i = v.get<int64_t>();
    if (i < lo || i > hi) fail(where, quoted(key) + " is out of range");
    return static_cast<int>(i);
}

bool boolean(const json& v, const std::string& where, std::string_view key) {
    if (!v.is_boolean()) fail(where, quoted(key) + " must be true or false");
    return v.get<bool>();
}

std::string string(const json& v, const std::string& where, std::string_view key) {
    if (!v.is_string()) fail(where, quoted(key) + " must be a string");
    return v.get<std::string>();
}

// [a, b] of numbers.
Vec2 pair(const json& v, const std::string& where, std::string_view key, double lo = -kMaxCoord,
          double hi = kMaxCoord) {
    // Extra elements are an error rather than ignored, so v[0] and v[1] both exist below. The same
    // range applies to each of them.
    if (!v.is_array() || v.size() != 2) fail(where, quoted(key) + " must be an array of two numbers");
    return {number(v[0], where, key, lo, hi), number(v[1], where, key, lo, hi)};
}

Color3 color(const json& v, const std::string& where, std::string_view key) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        fail(where, quoted(key) + " must be [r, g, b] or [r, g, b, a]");
    // Going through integer() means channels are whole numbers from 0 to 255: 255.0 passes, 0.5
    // does not.
    auto ch = [&](size_t i) { return static_cast<uint8_t>(integer(v[i], where, key, 0, 255)); };
    if (v.size() == 4) ch(3);  // alpha checked, tint has none
    return {ch(0), ch(1), ch(2)};
}

// "frame" wins when both keys are present and "file" is then not looked at. The nested key goes
// into the message, as in "normal.frame" must be a string.
LayoutImage image(const json& v, const std::string& where, std::string_view key) {
    if (!v.is_object()) fail(where, quoted(key) + " must be an object with \"frame\" or \"file\"");
    LayoutImage img;
    if (auto f = v.find("frame"); f != v.end()) {
        img.from = LayoutImage::From::Frame;
        img.name = string(*f, where, std::string(key) + ".frame");
    } else if (auto f2 = v.find("file"); f2 != v.end()) {
        img.from = LayoutImage::From::File;
        img.name = string(*f2, where, std::string(key) + ".file");
    } else {
        fail(where, quoted(key) + " needs \"frame\" or \"file\"");
    }
    if (img.name.empty()) fail(where, quoted(key) + " names no image");
    return img;
}

// Matching is exact and case-sensitive. An unknown name gives nullopt, so the caller can report it
// together with the node path.
std::optional<LayoutKind> kindFromName(std::string_view s) {
    static constexpr std::pair<const char*, LayoutKind> kinds[] = {
        {"node", LayoutKind::Node},     {"sprite", LayoutKind::Sprite}, {"label", LayoutKind::Label},
        {"text", LayoutKind::Text},     {"button", LayoutKind::Button}, {"panel", LayoutKind::Panel},
        {"scroll", LayoutKind::Scroll},
    };
    for (auto& [n, k] : kinds)
        if (s == n) return k;
    return std::nullopt;
}

LayoutNodeDesc parseNodeBody(const json& j, const std::string& where, int depth);

// Wraps parseNodeBody() only to tag errors. The exception passes the innermost node first, and
// outer nodes leave a name that is already set. An error in an unnamed node therefore gets the
// name of its nearest named ancestor.
LayoutNodeDesc parseNode(const json& j, const std::string& where, int depth) {
    try {
        return parseNodeBody(j, where, depth);
    } catch (ParseError& e) {
        // The innermost named node is the best place to point at.
        if (e.nodeName.empty() && j.is_object()) {
            auto n = j.find("name");
            if (n != j.end() && n->is_string()) e.nodeName = n->get<std::string>();
        }
        // A bare throw passes on the same object, including the name just written through the
        // reference.
        throw;
    }
}

// Fills a description from one JSON node and, through parseNode(), its children. Keys that are
// absent keep the defaults of LayoutNodeDesc, and keys it does not know are ignored.
LayoutNodeDesc parseNodeBody(const json& j, const std::string& where, int depth) {
    if (depth > kMaxDepth) fail(where, "nodes nested too deeply");
    if (!j.is_object()) fail(where, "a node must be an object");
    LayoutNodeDesc d;
    // Null means the key is absent. An explicit JSON null still yields a pointer, so "x": null
    // fails the type check instead of counting as absent.
    auto get = [&](const char* key) -> const json* {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    // The kind comes first because the switch below uses it to decide which further keys are read.
    if (auto* v = get("kind")) {
        std::string k = string(*v, where, "kind");
        auto kind = kindFromName(k);
        if (!kind) fail(where, "unknown kind \"" + k + "\"");
        d.kind = *kind;
    }
    if (auto* v = get("name")) d.name = string(*v, where, "name");
    if (auto* v = get("tag")) d.tag = integer(*v, where, "tag", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (auto* v = get("x")) d.position.x = number(*v, where, "x");
    if (auto* v = get("y")) d.position.y = number(*v, where, "y");
    // Width and height stay optional, so the loader can tell a missing size from a size of 0.
    if (auto* v = get("w")) d.width = number(*v, where, "w", 0);
    if (auto* v = get("h")) d.height = number(*v, where, "h", 0);
    if (auto* v = get("anchor")) d.anchor = pair(*v, where, "anchor", -100, 100);
    if (auto* v = get("z")) d.z = integer(*v, where, "z", -1000000, 1000000);
    if (auto* v = get("visible")) d.visible = boolean(*v, where, "visible");
    if (auto* v = get("opacity")) d.opacity = static_cast<uint8_t>(integer(*v, where, "opacity", 0, 255));
    if (auto* v = get("color")) d.color = color(*v, where, "color");
    // One number scales both axes: 2 gives scaleX = scaleY = 2, while [2, 1] stretches only x.
    if (auto* v = get("scale")) {
        if (v->is_array()) {
            Vec2 s = pair(*v, where, "scale", -1e4, 1e4);
            d.scaleX = s.x;
            d.scaleY = s.y;
        } else {
            d.scaleX = d.scaleY = number(*v, where, "scale", -1e4, 1e4);
        }
    }
    if (auto* v = get("rotation")) d.rotation = number(*v, where, "rotation");

    // These keys count only for their own kind: "normal" on a panel, for instance, is neither read
    // nor checked.
    switch (d.kind) {
        case LayoutKind::Node: break;
        case LayoutKind::Sprite:
            // A sprite carries "frame" or "file" directly on the node, not in a nested object as
            // buttons and panels do, and may have neither.
            if (auto* v = get("frame")) {
                d.image = {LayoutImage::From::Frame, string(*v, where, "frame")};
            } else if (auto* v2 = get("file")) {
                d.image = {LayoutImage::From::File, string(*v2, where, "file")};
            }
            break;
        case LayoutKind::Label:
        case LayoutKind::Text:
            if (auto* v = get("font")) d.font = string(*v, where, "font");
            if (auto* v = get("text")) d.text = string(*v, where, "text");
            // Labels share only font and text with text nodes; "size" and "align" are not read for
            // them.
            if (d.kind == LayoutKind::Label) break;
            if (auto* v = get("size")) d.fontSize = number(*v, where, "size", 1, 1000);
            if (auto* v = get("align")) {
                std::string a = string(*v, where, "align");
                if (a == "left") d.align = HAlign::Left;
                else if (a == "center") d.align = HAlign::Center;
                else if (a == "right") d.align = HAlign::Right;
                else fail(where, "\"align\" must be left, center or right, not \"" + a + "\"");
            }
            break;
        case LayoutKind::Button:
            if (auto* v = get("normal")) d.normal = image(*v, where, "normal");
            if (auto* v = get("pressed")) d.pressed = image(*v, where, "pressed");
            if (auto* v = get("disabled")) d.disabled = image(*v, where, "disabled");
            if (auto* v = get("touch")) d.touch = boolean(*v, where, "touch");
            break;
        case LayoutKind::Panel:
            if (auto* v = get("bgColor")) d.bgColor = color(*v, where, "bgColor");
            if (auto* v = get("bgOpacity")) d.bgOpacity = static_cast<uint8_t>(integer(*v, where, "bgOpacity", 0, 255));
            if (auto* v = get("image")) d.image = image(*v, where, "image");
            if (auto* v = get("touch")) d.touch = boolean(*v, where, "touch");
            break;
        case LayoutKind::Scroll: {
            if (auto* v = get("inner")) {
                Vec2 s = pair(*v, where, "inner", 0);
                d.inner = {s.x, s.y};
            }
            if (auto* v = get("scroll")) d.scrollEnabled = boolean(*v, where, "scroll");
            break;
        }
    }

    if (auto* v = get("children")) {
        if (!v->is_array()) fail(where, "\"children\" must be an array");
        d.children.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            const json& c = (*v)[i];
            std::string childName;
            // A name of the wrong type is passed over here, since parseNodeBody() reports it when
            // it reaches the child.
            if (c.is_object()) {
                auto n = c.find("name");
                if (n != c.end() && n->is_string()) childName = n->get<std::string>();
            }
            // Gives paths such as root/menu/children[2], where the third child of menu has no
            // name.
            std::string path = where + "/" + (childName.empty() ? "children[" + std::to_string(i) + "]" : childName);
            d.children.push_back(parseNode(c, path, depth + 1));
        }
    }
    return d;
}

// Returns a known property or throws, so parseKey() can rely on its switch to fill the value.
TimelineProperty propertyFromName(const std::string& p, const std::string& where) {
    static constexpr std::pair<const char*, TimelineProperty> props[] = {
        {"position", TimelineProperty::Position}, {"x", TimelineProperty::X},
        {"y", TimelineProperty::Y},               {"scale", TimelineProperty::Scale},
        {"rotation", TimelineProperty::Rotation}, {"opacity", TimelineProperty::Opacity},
        {"visible", TimelineProperty::Visible},
    };
    for (auto& [n, k] : props)
        if (p == n) return k;
    fail(where, "unknown property \"" + p + "\"");
}

// The shape of "v" depends on the property: two numbers for position, one or two for scale, a
// boolean for visible and one number for the rest.
TimelineKey parseKey(const json& j, TimelineProperty prop, const std::string& where) {
    if (!j.is_object()) fail(where, "a key must be an object");
    TimelineKey k;
    auto t = j.find("t");
    if (t == j.end()) fail(where, "a key needs \"t\"");
    k.time = seconds(*t, where, "t");
    auto v = j.find("v");
    if (v == j.end()) fail(where, "a key needs \"v\"");
    switch (prop) {
        case TimelineProperty::Position: {
            Vec2 p = pair(*v, where, "v");
            k.value[0] = p.x;
            k.value[1] = p.y;
            break;
        }
        case TimelineProperty::Scale:
            if (v->is_array()) {
                Vec2 p = pair(*v, where, "v", -1e4, 1e4);
                k.value[0] = p.x;
                k.value[1] = p.y;
            } else {
                // A single number is written to both slots, so a uniform scale is stored just like
                // a pair.
                k.value[0] = k.value[1] = number(*v, where, "v", -1e4, 1e4);
            }
            break;
        case TimelineProperty::Opacity: k.value[0] = number(*v, where, "v", 0, 255); break;
        // Stored as 1 or 0 so that visibility uses the same float slots as the other properties.
        case TimelineProperty::Visible: k.value[0] = boolean(*v, where, "v") ? 1.f : 0.f; break;
        case TimelineProperty::X:
        case TimelineProperty::Y:
        case TimelineProperty::Rotation: k.value[0] = number(*v, where, "v"); break;
    }
    if (auto e = j.find("ease"); e != j.end()) {
        std::string ease = string(*e, where, "ease");
        if (ease == "linear") k.ease = TimelineEase::Linear;
        else if (ease == "in") k.ease = TimelineEase::In;
        else if (ease == "out") k.ease = TimelineEase::Out;
        else if (ease == "inout") k.ease = TimelineEase::InOut;
        else fail(where, "unknown ease \"" + ease + "\"");
    }
    return k;
}

Timeline parseTimeline(const std::string& name, const json& j) {
    std::string where = "timeline \"" + name + "\"";
    if (!j.is_object()) fail(where, "must be an object");
    Timeline tl;
    tl.name = name;
    // Latest key time over all tracks, used as the duration when the file gives none. It stays 0
    // if there are no tracks.
    double lastKey = 0;
    if (auto tracks = j.find("tracks"); tracks != j.end()) {
        if (!tracks->is_array()) fail(where, "\"tracks\" must be an array");
        for (size_t i = 0; i < tracks->size(); ++i) {
            const json& tj = (*tracks)[i];
            std::string tw = where + " track " + std::to_string(i);
            if (!tj.is_object()) fail(tw, "a track must be an object");
            TimelineTrack track;
            auto node = tj.find("node");
            if (node == tj.end()) fail(tw, "a track needs \"node\"");
            track.nodePath = string(*node, tw, "node");
            auto prop = tj.find("property");
            if (prop == tj.end()) fail(tw, "a track needs \"property\"");
            // The property has to be known before the keys are parsed, because it decides how each
            // "v" is checked.
            track.property = propertyFromName(string(*prop, tw, "property"), tw);
            auto keys = tj.find("keys");
            // At least one key is required; keys.back() below would be undefined on an empty
            // vector.
            if (keys == tj.end() || !keys->is_array() || keys->empty()) fail(tw, "\"keys\" must be a non-empty array");
            for (const json& kj : *keys) track.keys.push_back(parseKey(kj, track.property, tw));
            // Keys may be written in any order. The stable sort keeps keys of equal time in file
            // order, and leaves the latest one at the back for lastKey.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](const TimelineKey& a, const TimelineKey& b) { return a.time < b.time; });
            lastKey = std::max(lastKey, track.keys.back().time);
            tl.tracks.push_back(std::move(track));
        }
    }
    if (auto d = j.find("duration"); d != j.end()) {
        // A given duration is taken as it stands, even if it is shorter than the last key. Without
        // one, tracks ending at 0.5 and 1.25 give 1.25.
        tl.duration = seconds(*d, where, "duration");
    } else {
        tl.duration = lastKey;
    }
    return tl;
}

// Checks the format before anything else, so a file of another format is reported as such and not
// by some later key. Size, atlases, root and timelines are all optional.
LayoutDesc parseDocument(const json& doc, std::string_view name) {
    if (!doc.is_object()) fail("file", "must be a JSON object");
    auto format = doc.find("format");
    if (format == doc.end()) fail("file", "missing \"format\" (expected \"" + std::string(kFormat) + "\")");
    std::string f = string(*format, "file", "format");
    if (f != kFormat) fail("file", "format is \"" + f + "\", expected \"" + kFormat + "\"");

    LayoutDesc desc;
    desc.name = std::string(name);
    if (auto s = doc.find("size"); s != doc.end()) {
        Vec2 v = pair(*s, "file", "size", 0);
        desc.size = {v.x, v.y};
    }
    if (auto a = doc.find("atlases"); a != doc.end()) {
        if (!a->is_array()) fail("file", "\"atlases\" must be an array of atlas names");
        for (const json& n : *a) desc.atlases.push_back(string(n, "file", "atlases"));
    }
    if (auto r = doc.find("root"); r != doc.end()) {
        desc.root = parseNode(*r, "root", 0);
        // The loader makes the root a LayoutRoot and applies only its common keys, so fields that
        // belong to another kind would have no effect.
        if (desc.root.kind != LayoutKind::Node) fail("root", "the root must be of kind \"node\"");
    }
    // Created even when the file has no "timelines", so a parsed description always carries a set,
    // possibly an empty one.
    auto set = std::make_shared<TimelineSet>();
    if (auto t = doc.find("timelines"); t != doc.end()) {
        if (!t->is_object()) fail("file", "\"timelines\" must be an object of named timelines");
        // The library's default object type is ordered by key, so timelines are added in name
        // order, not file order.
        for (auto it = t->begin(); it != t->end(); ++it) {
            try {
                set->add(parseTimeline(it.key(), it.value()));
            } catch (ParseError& e) {
                // Only this level knows the key, which lineOf() needs to find the timeline in the
                // text.
                e.timelineName = it.key();
                throw;
            }
        }
    }
    desc.timelines = std::move(set);
    return desc;
}

// nlohmann's message minus its "[json.exception...] parse error at line L, column C: " prefix.
std::string syntaxReason(const std::string& what) {
    std::string_view w = what;
    if (auto p = w.find("]"); p != std::string_view::npos) w.remove_prefix(p + 1);
    if (auto p = w.find(": "); p != std::string_view::npos && w.find("parse error") != std::string_view::npos)
        w.remove_prefix(p + 2);
    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
    return std::string(w);
}

// Best-effort line of a JSON string token followed by a colon (a key), or of
// a "name" key with the given value; 0 when not found.
size_t findKey(std::string_view text, std::string_view key, std::string_view value = {}) {
    std::string token = "\"" + std::string(key) + "\"";
    // Each occurrence of the quoted token is tried in turn. One not followed by a colon is a value
    // and is skipped. Text is compared raw, so a name written with JSON escapes is not found.
    for (size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
        size_t p = at + token.size();
        auto skip = [&] {
            while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')) ++p;
        };
        skip();
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        skip();
        // The offset is returned plus one, which keeps 0 free for "not found". It still points
        // into the token, so the line is the same.
        if (value.empty()) return at + 1;
        // The closing quote is part of the comparison, so looking for menu does not stop at menu2.
        std::string v = "\"" + std::string(value) + "\"";
        if (text.substr(p, v.size()) == v) return at + 1;
    }
    return 0;
}

int lineOf(std::string_view text, const ParseError& e) {
    size_t at = 0;
    if (!e.nodeName.empty()) at = findKey(text, "name", e.nodeName);
    else if (!e.timelineName.empty()) at = findKey(text, e.timelineName);
    // 0 means no line is known, and parseLayout() then leaves the number out of its message.
    return at ? lineOfOffset(text, at) : 0;
}

}  // namespace

// Works in two stages: the library parses the text, then parseDocument() checks the content.
// Errors of either stage end up in the result's error text, which starts with the asset name.
Result<LayoutDesc> parseLayout(std::string_view text, std::string_view name) {
    Result<LayoutDesc> out;
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        std::string reason = syntaxReason(e.what());
        // Adds the prefix only where the library's message lacks it, so that syntax errors all
        // read alike.
        if (reason.rfind("syntax error", 0) != 0) reason = "syntax error: " + reason;
        // The library counts bytes from 1 and lineOfOffset() takes an offset, hence the minus one.
        // The test for 0 keeps the unsigned subtraction from wrapping.
        out.error = "asset " + std::string(name) + ":" +
                    std::to_string(lineOfOffset(text, e.byte > 0 ? e.byte - 1 : 0)) + ": " + reason;
        return out;
    } catch (const json::exception& e) {
        // Other library exceptions, such as the one for a number too large for a double like
        // 1e999, carry no byte position, so no line is given.
        out.error = "asset " + std::string(name) + ": " + syntaxReason(e.what());
        return out;
    }
    try {
        // Assigned only once the whole document has passed, so a failure leaves no partly filled
        // description in the result.
        out.value = parseDocument(doc, name);
    } catch (const ParseError& e) {
        // Searches the text again only after a failure. A bad x on a node named play might read:
        // asset menu:12: root/play: "x" must be a number.
        int line = lineOf(text, e);
        out.error = "asset " + std::string(name) + (line ? ":" + std::to_string(line) : std::string()) + ": " +
                    e.where + ": " + e.what;
    }
    return out;
}

}  // namespace eng
