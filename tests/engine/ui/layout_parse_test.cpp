/*
 * Feeds small JSON layout texts to parseLayout and checks both outcomes: the one-line error for
 * bad content and the filled description for good content. Two builders wrap a fragment in an
 * otherwise valid document, so a bad case fails for its fragment and not for its surroundings.
 * Each text is passed under the name t.csb, which comes back at the front of the error with a line
 * number. The later tests pin what a caller may rely on when optional keys are left out and when
 * timeline keys are written out of order.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/layout_desc.h"

namespace {

using namespace eng;
using ::testing::HasSubstr;

// The fragment becomes the only child of the root, so its errors carry the path "root/s" when it
// is named "s" and "root/children[0]" when it has no name. It is spliced in as raw text, which
// lets a case pass something that is no object at all, such as 3.
std::string withChild(const std::string& child) {
    return R"({ "format": "morlo-layout 1", "size": [100, 200],
  "root": { "children": [ )" + child + R"( ] } })";
}

// The root has one child named "a", the node that the tracks in the cases refer to. The argument
// is raw JSON here too, so "[]" gives a "timelines" of the wrong type.
std::string withTimelines(const std::string& timelines) {
    return R"({ "format": "morlo-layout 1", "root": { "children": [ { "name": "a" } ] },
  "timelines": )" + timelines + "}";
}

struct BadCase {
    const char* label;
    std::string text;
    const char* expected;  // part of the one-line error
};

TEST(LayoutParse, RejectsBadContentWithOneClearLine) {
    const BadCase cases[] = {
        {"empty file", "", "t.csb:1: syntax error"},
        {"truncated", "{ \"format\": \"morlo-layout 1\",\n  \"root\": {\n", "t.csb:3: syntax error"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        {"no format", R"({ "root": {} })", "missing \"format\""},
        {"other format", R"({ "format": "morlo-atlas 1" })", "format is \"morlo-atlas 1\""},
        {"unknown kind", withChild(R"({ "kind": "slider", "name": "s" })"), "root/s: unknown kind \"slider\""},
        {"x as string", withChild(R"({ "name": "b", "x": "12" })"), "root/b: \"x\" must be a number"},
        {"tag fraction", withChild(R"({ "name": "b", "tag": 1.5 })"), "\"tag\" must be an integer"},
        {"opacity range", withChild(R"({ "opacity": 300 })"), "root/children[0]: \"opacity\" is out of range"},
        {"colour shape", withChild(R"({ "color": [1, 2] })"), "\"color\" must be [r, g, b]"},
        {"visible type", withChild(R"({ "visible": 1 })"), "\"visible\" must be true or false"},
        {"anchor shape", withChild(R"({ "anchor": 0.5 })"), "\"anchor\" must be an array of two numbers"},
        {"children type", withChild(R"({ "children": {} })"), "\"children\" must be an array"},
        {"child not object", withChild("3"), "a node must be an object"},
        {"button image", withChild(R"({ "kind": "button", "normal": "a.png" })"), "\"normal\" must be an object"},
        {"button image key", withChild(R"({ "kind": "button", "normal": {} })"), "\"normal\" needs \"frame\" or \"file\""},
        {"text align", withChild(R"({ "kind": "text", "align": "middle" })"), "\"align\" must be left, center or right"},
        {"scroll inner", withChild(R"({ "kind": "scroll", "inner": [1, -2] })"), "\"inner\" is out of range"},
        {"huge x", withChild(R"({ "x": 1e300 })"), "\"x\" is out of range"},
        {"root kind", R"({ "format": "morlo-layout 1", "root": { "kind": "panel" } })", "the root must be of kind"},
        {"atlases type", R"({ "format": "morlo-layout 1", "atlases": "ui.plist" })", "\"atlases\" must be an array"},
        {"timelines type", withTimelines("[]"), "\"timelines\" must be an object"},
        {"track property", withTimelines(R"({ "show": { "tracks": [ { "node": "a", "property": "size", "keys": [ { "t": 0, "v": 1 } ] } ] } })"),
         "timeline \"show\" track 0: unknown property \"size\""},
        {"track keys", withTimelines(R"({ "show": { "tracks": [ { "node": "a", "property": "x", "keys": [] } ] } })"),
         "\"keys\" must be a non-empty array"},
        {"position value", withTimelines(R"({ "show": { "tracks": [ { "node": "a", "property": "position", "keys": [ { "t": 0, "v": 3 } ] } ] } })"),
         "\"v\" must be an array of two numbers"},
        {"visible value", withTimelines(R"({ "show": { "tracks": [ { "node": "a", "property": "visible", "keys": [ { "t": 0, "v": 1 } ] } ] } })"),
         "\"v\" must be true or false"},
        {"key time", withTimelines(R"({ "show": { "tracks": [ { "node": "a", "property": "x", "keys": [ { "t": -1, "v": 1 } ] } ] } })"),
         "\"t\" is out of range"},
        {"ease", withTimelines(R"({ "show": { "tracks": [ { "node": "a", "property": "x", "keys": [ { "t": 0, "v": 1, "ease": "bounce" } ] } ] } })"),
         "unknown ease \"bounce\""},
    };
    // EXPECT rather than ASSERT lets the loop go on after a failing row, and the label tells which
    // row it was.
    for (const BadCase& c : cases) {
        auto r = parseLayout(c.text, "t.csb");
        EXPECT_FALSE(r.ok()) << c.label;
        EXPECT_THAT(r.error, HasSubstr("asset t.csb")) << c.label;
        EXPECT_THAT(r.error, HasSubstr(c.expected)) << c.label;
        // The truncated text has line breaks of its own, so this also fails if the source text is
        // copied into the message as it stands.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.label;
    }
}

TEST(LayoutParse, ContentErrorsPointAtTheNodesLine) {
    std::string text = "{ \"format\": \"morlo-layout 1\",\n"
                       "  \"root\": { \"children\": [\n"
                       "    { \"name\": \"ok\" },\n"
                       "    { \"name\": \"bad\",\n"
                       "      \"x\": true } ] } }\n";
    auto r = parseLayout(text, "t.csb");
    EXPECT_THAT(r.error, HasSubstr("asset t.csb:4: root/bad: \"x\" must be a number"));
}

TEST(LayoutParse, MissingOptionalKeysTakeDefaults) {
    // The children are, by index: 0 an empty object, 1 a panel, 2 a button, 3 a scroll, 4 a text.
    // None gives more than its kind, so each field read below is a default.
    auto r = parseLayout(R"({ "format": "morlo-layout 1", "root": { "children": [ {}, { "kind": "panel" },
        { "kind": "button" }, { "kind": "scroll" }, { "kind": "text" } ] } })", "t.csb");
    ASSERT_TRUE(r.ok()) << r.error;
    const LayoutDesc& d = r.value;
    EXPECT_EQ(d.size, Size(0, 0));
    EXPECT_TRUE(d.atlases.empty());
    // The timelines object exists even when the file has none, so callers can search it without a
    // null check first.
    ASSERT_NE(d.timelines, nullptr);
    EXPECT_TRUE(d.timelines->empty());
    ASSERT_EQ(d.root.children.size(), 5u);
    const LayoutNodeDesc& n = d.root.children[0];
    EXPECT_EQ(n.kind, LayoutKind::Node);
    // With no "tag" key a node gets -1, and with no "kind" key it is a plain node.
    EXPECT_EQ(n.tag, -1);
    EXPECT_TRUE(n.visible);
    EXPECT_EQ(n.opacity, 255);
    EXPECT_EQ(n.color, (Color3{255, 255, 255}));
    // Anchor, size, touch and background colour stay empty instead of taking a value, so whoever
    // builds the node can tell "not given" from a given value.
    EXPECT_FALSE(n.anchor.has_value());
    EXPECT_FALSE(n.width.has_value());
    EXPECT_FALSE(d.root.children[1].touch.has_value());
    EXPECT_FALSE(d.root.children[1].bgColor.has_value());
    EXPECT_TRUE(d.root.children[2].normal.empty());
    EXPECT_TRUE(d.root.children[3].scrollEnabled);
}

TEST(LayoutParse, TimelinesSortKeysAndDefaultTheirDuration) {
    // The keys are written last one first (0.5, then 0) to show that the parser sorts them.
    // Playback can then walk them in time order whatever order the file has.
    auto r = parseLayout(withTimelines(R"({
        "show": { "tracks": [ { "node": "a", "property": "scale",
                  "keys": [ { "t": 0.5, "v": [2, 3] }, { "t": 0, "v": 1, "ease": "inout" } ] } ] },
        "loop": { "duration": 2, "tracks": [] } })"), "t.csb");
    ASSERT_TRUE(r.ok()) << r.error;
    const Timeline* show = r.value.timelines->find("show");
    ASSERT_NE(show, nullptr);
    // No "duration" is given for "show", so it is the latest key time, here 0.5.
    EXPECT_DOUBLE_EQ(show->duration, 0.5) << "without a duration the last key ends it";
    ASSERT_EQ(show->tracks.size(), 1u);
    const auto& keys = show->tracks[0].keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_DOUBLE_EQ(keys[0].time, 0);
    EXPECT_FLOAT_EQ(keys[0].value[0], 1);
    EXPECT_FLOAT_EQ(keys[0].value[1], 1) << "a single scale number sets both axes";
    EXPECT_EQ(keys[0].ease, TimelineEase::InOut);
    // An array gives each axis its own number: [2, 3] puts 3 in value[1], while the plain 1 of the
    // other key fills both places.
    EXPECT_FLOAT_EQ(keys[1].value[1], 3);
    ASSERT_NE(r.value.timelines->find("loop"), nullptr);
    // A timeline with an empty track list is accepted and keeps its written duration of 2, unlike
    // a track with an empty key list, which is an error.
    EXPECT_DOUBLE_EQ(r.value.timelines->find("loop")->duration, 2);
    // An unknown name gives a null pointer, which callers have to test for.
    EXPECT_EQ(r.value.timelines->find("cube_show"), nullptr);
}

}  // namespace
