/*
 * Loads a small skeleton fixture and checks the bones, slots, animations and bounds that come out,
 * then feeds broken JSON to the parser and checks its error text. SkeletonData::load takes two
 * asset names; parse takes the JSON text, the name to use in errors and an atlas already in
 * memory. Both return a result whose value may be dereferenced only once ok() holds. Parents,
 * bones and attachments are referred to by index, with -1 for no parent or nothing shown.
 */
#include "engine/skeleton_data.h"

#include <gtest/gtest.h>

#include "fx_test_env.h"

namespace {

using eng::SkeletonData;
using fxtest::FxTest;

class SkeletonDataTest : public FxTest {};

TEST_F(SkeletonDataTest, LoadsBonesSlotsAttachmentsAndAnimations) {
    auto r = SkeletonData::load("skel/skeleton.json", "skel/skeleton.atlas");
    ASSERT_TRUE(r.ok()) << r.error;
    const SkeletonData& d = *r.value;
    EXPECT_EQ(d.name(), "skel/skeleton.json");

    // List sizes are asserted, not just expected, because the lines after them index into the list
    // and would read past the end of a shorter one.
    ASSERT_EQ(d.bones().size(), 3u);
    EXPECT_EQ(d.bones()[0].parent, -1);
    EXPECT_EQ(d.bones()[1].name, "arm");
    EXPECT_EQ(d.bones()[1].parent, 0);
    EXPECT_FLOAT_EQ(d.bones()[1].x, 10);
    EXPECT_FLOAT_EQ(d.bones()[1].rotation, 90);
    EXPECT_FLOAT_EQ(d.bones()[1].scaleX, 1);  // absent: identity scale
    // The parents form a chain, 2 under 1 under 0, so each parent comes before its child in the
    // list.
    EXPECT_EQ(d.bones()[2].parent, 1);

    ASSERT_EQ(d.slots().size(), 2u);
    const auto& body = d.slots()[0];
    EXPECT_EQ(body.bone, 0);
    ASSERT_EQ(body.attachments.size(), 1u);
    EXPECT_EQ(body.attachments[0].region, "body");  // region defaults to the attachment name
    EXPECT_FLOAT_EQ(body.attachments[0].width, 40);
    EXPECT_EQ(body.color, (eng::Color4{255, 255, 255, 255}));
    const auto& hand = d.slots()[1];
    EXPECT_EQ(hand.blend, eng::BlendMode::Additive);
    EXPECT_EQ(hand.color.a, 200);
    // This index points into the slot's own attachment list and may be -1. The cast to size_t
    // would turn -1 into a huge index, so the sign is asserted first.
    ASSERT_GE(hand.attachment, 0);
    EXPECT_EQ(hand.attachments[size_t(hand.attachment)].name, "hand");
    // Size defaults to the region's pixel size.
    EXPECT_FLOAT_EQ(hand.attachments[size_t(hand.attachment)].width, 16);
    // The frame's texture is the whole 64 pixel wide picture, while the region inside it is only
    // 16 wide.
    EXPECT_EQ(hand.attachments[size_t(hand.attachment)].frame->texture()->width(), 64);

    const auto* swing = d.findAnimation("swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_FLOAT_EQ(swing->duration, 1.0f);
    ASSERT_EQ(swing->bones.size(), 1u);
    // An animation lists only the bones it moves: the single entry sits at position 0, but its
    // bone field is 1, the index of "arm" in bones().
    EXPECT_EQ(swing->bones[0].bone, 1);
    EXPECT_EQ(swing->bones[0].rotate.size(), 2u);
    // Without "duration" an animation lasts until its last key.
    const auto* blink = d.findAnimation("blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_FLOAT_EQ(blink->duration, 0.5f);
    ASSERT_EQ(blink->slots.size(), 1u);
    EXPECT_EQ(blink->slots[0].attachment.back().attachment, -1);  // null hides
    EXPECT_EQ(d.findAnimation("nope"), nullptr);
}

TEST_F(SkeletonDataTest, SetupBoundsCoverEveryShownAttachment) {
    auto r = SkeletonData::load("skel/skeleton.json", "skel/skeleton.atlas");
    ASSERT_TRUE(r.ok()) << r.error;
    // Body 40x20 around the origin; the hand's 16x16 square centred on (10, 20).
    eng::Rect b = r.value->setupBounds();
    // The body spans x -20..20 and y -10..10, the hand x 2..18 and y 12..28. Three edges therefore
    // come from the body and only the top one from the hand, 20 + 8 = 28; bounds that skipped the
    // hand would end at 10.
    EXPECT_NEAR(b.minX(), -20, 1e-4);
    EXPECT_NEAR(b.minY(), -10, 1e-4);
    EXPECT_NEAR(b.maxX(), 20, 1e-4);
    EXPECT_NEAR(b.maxY(), 28, 1e-4);
}

TEST_F(SkeletonDataTest, ScaleAppliesToPositionsSizesAndTranslations) {
    auto r = SkeletonData::load("skel/skeleton.json", "skel/skeleton.atlas", 0.5f);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_FLOAT_EQ(r.value->bones()[1].x, 5);
    EXPECT_FLOAT_EQ(r.value->bones()[1].rotation, 90);  // angles are not scaled
    EXPECT_FLOAT_EQ(r.value->slots()[0].attachments[0].width, 20);
    // Relies on the fixture's "move" animation having at least two translate and two scale keys on
    // its first bone entry; index 1 is the second key.
    EXPECT_FLOAT_EQ(r.value->findAnimation("move")->bones[0].translate[1].value[0], 50);
    EXPECT_FLOAT_EQ(r.value->findAnimation("move")->bones[0].scale[1].value[0], 2);  // factors are not

    // The text {} is unacceptable too, as it has no "format". Finding "scale" in the error shows
    // that the zero scale is what gets reported, not the format.
    auto bad = SkeletonData::parse("{}", "x.json", fxtest::memoryAtlas(), 0.0f);
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error.find("scale"), std::string::npos) << bad.error;
}

TEST_F(SkeletonDataTest, MissingFilesAreReportedByName) {
    auto noJson = SkeletonData::load("skel/missing.json", "skel/skeleton.atlas");
    EXPECT_FALSE(noJson.ok());
    EXPECT_NE(noJson.error.find("skel/missing.json"), std::string::npos) << noJson.error;
    EXPECT_FALSE(noJson.value);
    // The skeleton exists here and only the atlas does not, so the error has to name the second
    // file and not the one the caller listed first.
    auto noAtlas = SkeletonData::load("skel/skeleton.json", "skel/missing.atlas");
    EXPECT_FALSE(noAtlas.ok());
    EXPECT_NE(noAtlas.error.find("skel/missing.atlas"), std::string::npos) << noAtlas.error;
}

// One malformed input with the error it must give. The what text only labels the case in test
// output.
struct BadSkeleton {
    const char* what;
    const char* json;
    const char* expect;  // part of the error line
    int line;            // expected line, 0 = not checked
};

const BadSkeleton kBadSkeletons[] = {
    {"truncated", R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root")", "invalid JSON", 0},
    {"top level array", R"([1, 2])", "top level must be a JSON object", 0},
    {"wrong format", R"({"format": "morlo-atlas 1", "bones": []})", "\"format\" must be \"morlo-skeleton 1\"", 0},
    {"no bones", R"({"format": "morlo-skeleton 1"})", "\"bones\" must be a non-empty array", 0},
    {"bones wrong type", R"({"format": "morlo-skeleton 1", "bones": {"root": {}}})", "\"bones\" must be", 0},
    {"bone without name", R"({"format": "morlo-skeleton 1", "bones": [ {"x": 1} ]})", "bone 0: needs a non-empty", 0},
    {"bone number as string",
     "{\"format\": \"morlo-skeleton 1\",\n \"bones\": [ {\"name\": \"root\",\n \"x\": \"ten\"} ]}",
     "bone \"root\": \"x\" must be a number", 3},
    {"huge number", R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root", "y": 1e300} ]})",
     "\"y\" must be a number", 0},
    {"duplicate bone", R"({"format": "morlo-skeleton 1", "bones": [ {"name": "a"}, {"name": "a"} ]})",
     "bone \"a\": defined twice", 0},
    {"unknown parent",
     "{\"format\": \"morlo-skeleton 1\", \"bones\": [\n {\"name\": \"root\"},\n {\"name\": \"arm\", \"parent\": "
     "\"torso\"} ]}",
     "bone \"arm\": unknown parent \"torso\"", 3},
    {"slot on unknown bone",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ], "slots": [ {"name": "s", "bone": "nope"} ]})",
     "slot \"s\": unknown bone \"nope\"", 0},
    {"slot with unknown setup attachment",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "slots": [ {"name": "s", "bone": "root", "attachment": "ghost"} ]})",
     "slot \"s\": unknown attachment \"ghost\"", 0},
    {"bad slot colour",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "slots": [ {"name": "s", "bone": "root", "color": [255, 300, 0]} ]})",
     "colour must be", 0},
    {"bad blend",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "slots": [ {"name": "s", "bone": "root", "blend": "multiply"} ]})",
     "\"blend\" must be", 0},
    {"attachments for unknown slot",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ], "attachments": {"ghost": {}}})",
     "attachments: unknown slot \"ghost\"", 0},
    {"region not in atlas",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ], "slots": [ {"name": "s", "bone": "root"} ],
         "attachments": {"s": {"a": {"region": "tail"}}}})",
     "region \"tail\" is not in atlas memory.atlas", 0},
    {"animation on unknown bone",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"bones": {"leg": {"rotate": []}}}}})",
     "animation \"run\": unknown bone \"leg\"", 0},
    {"animation on unknown slot",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"slots": {"leg": {"color": []}}}}})",
     "animation \"run\": unknown slot \"leg\"", 0},
    {"unknown timeline",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"bones": {"root": {"shear": []}}}}})",
     "unknown timeline \"shear\"", 0},
    {"keys out of order",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"bones": {"root": {"rotate": [ {"t": 1, "angle": 0}, {"t": 0.5, "angle": 9} ]}}}}})",
     "keys must be in time order", 0},
    {"key without time",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"bones": {"root": {"rotate": [ {"angle": 0} ]}}}}})",
     "needs a time \"t\"", 0},
    {"unknown ease",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"bones": {"root": {"rotate": [ {"t": 0, "ease": "bounce"} ]}}}}})",
     "unknown ease \"bounce\"", 0},
    {"attachment key with unknown attachment",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ], "slots": [ {"name": "s", "bone": "root"} ],
         "animations": {"run": {"slots": {"s": {"attachment": [ {"t": 0, "name": "ghost"} ]}}}}})",
     "unknown attachment \"ghost\" of slot \"s\"", 0},
    {"negative duration",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ], "animations": {"run": {"duration": -1}}})",
     "negative duration", 0},
    {"timeline not a list",
     R"({"format": "morlo-skeleton 1", "bones": [ {"name": "root"} ],
         "animations": {"run": {"bones": {"root": {"rotate": 5}}}}})",
     "must be an array of keys", 0},
};

TEST_F(SkeletonDataTest, MalformedSkeletonsGiveOneLineErrorsNamingTheProblem) {
    eng::Atlas atlas = fxtest::memoryAtlas();
    for (const auto& c : kBadSkeletons) {
        // Adds the case's label to each failure below. Those checks are EXPECTs, so one bad case
        // does not keep the rest of the table from running.
        SCOPED_TRACE(c.what);
        auto r = SkeletonData::parse(c.json, "bad/skeleton.json", atlas);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.value);
        // Searching backwards from position 0 can match only at 0, so this tests that the error
        // starts with the asset name.
        EXPECT_EQ(r.error.rfind("asset bad/skeleton.json", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
        if (c.line > 0) {
            EXPECT_NE(r.error.find("bad/skeleton.json:" + std::to_string(c.line) + ":"), std::string::npos)
                << r.error;
        }
    }
}

TEST_F(SkeletonDataTest, ErrorsAreLogged) {
    // This asset name is used by no other test here, so a report left by one of them cannot
    // satisfy the check.
    auto r = SkeletonData::parse(R"({"format": "morlo-skeleton 1"})", "logged/skeleton.json", fxtest::memoryAtlas());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(reportedContains("logged/skeleton.json"));
}

}  // namespace
