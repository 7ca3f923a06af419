// Deterministic mutation pass over the layout parser and builder: seeded
// byte- and token-level edits of a valid layout must give either a tree or
// a one-line error, never a crash or a sanitizer report.
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/layout_desc.h"
#include "engine/timeline.h"
#include "ui_test_env.h"

namespace {

using namespace eng;
using uitest::UiTest;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, which the test asserts against before it starts.
std::string readFixture(const char* name) {
    std::ifstream in(std::string(MORLO_TEST_DATA "/engine/ui/data/layouts/") + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes one damaged layout from a seed, either by editing the text (mutate) or the parsed document
// (mutateTree). Every random choice draws from rng_ through pick, so the order of the draws is
// part of the result: adding or moving one changes what the later edits of that seed do.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}

    std::string mutate(std::string s) {
        int edits = 1 + pick(4);
        // An edit can empty the text, and pick(0) is not allowed, so the loop stops there.
        for (int i = 0; i < edits && !s.empty(); ++i) {
            size_t at = pick(s.size());
            switch (pick(7)) {
                case 0: s[at] = static_cast<char>(pick(256)); break;  // any byte
                case 1: s.erase(at, 1 + pick(16)); break;
                case 2: s.insert(at, token()); break;
                case 3: s.resize(at); break;  // truncation
                case 4: {  // duplicate a slice (nesting, repeated keys)
                    // The length stays within the text: at 950 of 1000 bytes, min(200, 50) is 50,
                    // so len is 1 to 50.
                    size_t len = 1 + pick(std::min<size_t>(200, s.size() - at));
                    s.insert(at, s.substr(at, len));
                    break;
                }
                case 5: replaceValue(s, at); break;
                // The literal has eight characters before its terminator, matching pick(8).
                default: s[at] = "{}[],:\"0"[pick(8)]; break;
            }
        }
        return s;
    }

    // Edits of the parsed document: the text stays valid JSON, so these reach
    // the content checks and the builder rather than the syntax errors.
    std::string mutateTree(const nlohmann::json& base) {
        nlohmann::json doc = base;
        int edits = 1 + pick(3);
        for (int i = 0; i < edits; ++i) {
            // The pointers are gathered anew for each edit, because an edit can free or move the
            // nodes that the old ones pointed to. The root is in the list too, so it is never
            // empty, and the whole document may be replaced by a single value.
            std::vector<nlohmann::json*> all;
            collect(doc, all);
            nlohmann::json& v = *all[pick(all.size())];
            switch (pick(5)) {
                case 0: v = randomValue(); break;
                case 1:
                    // Edits that don't fit the kind of value picked change nothing, so a round may
                    // make fewer edits than it counted.
                    if (v.is_object() && !v.empty()) v.erase(std::next(v.begin(), pick(v.size())));
                    break;
                case 2:
                    if (v.is_array() && !v.empty()) v.push_back(v[pick(v.size())]);
                    break;
                case 3:
                    // Changes sign, size and type at once: the integer 900 becomes the
                    // floating-point -3150.0.
                    if (v.is_number()) v = v.get<double>() * -3.5;
                    break;
                default:
                    if (v.is_object()) v[key()] = randomValue();
                    break;
            }
        }
        // An indent of 2 spreads the text over many lines, -1 puts it all on one, so the parser
        // sees both forms.
        return doc.dump(pick(2) ? 2 : -1);
    }

private:
    static void collect(nlohmann::json& j, std::vector<nlohmann::json*>& out) {
        out.push_back(&j);
        if (j.is_structured())
            for (auto& c : j) collect(c, out);
    }

    const char* key() {
        static const char* keys[] = {"kind", "x", "w", "anchor", "scale", "opacity", "color", "children",
                                     "normal", "frame", "file", "inner", "touch", "font", "text", "size"};
        return keys[pick(std::size(keys))];
    }

    nlohmann::json randomValue() {
        switch (pick(10)) {
            case 0: return nullptr;
            case 1: return pick(2) == 1;
            // The cast comes before the subtraction, since an unsigned 0 - 300 would wrap. The
            // range is -300 to 299.
            case 2: return static_cast<int64_t>(pick(600)) - 300;
            // Valid as a double but far outside the range of float and of the integer types.
            case 3: return 1e300 * (pick(2) ? 1 : -1);
            case 4: return "ui/red.png";
            case 5: return nlohmann::json::array({0.5, 2});
            case 6: return nlohmann::json::object({{"frame", "ui/blue.png"}});
            case 7: return nlohmann::json::array();
            case 8: return std::string(pick(3) ? "scroll" : "button");
            default: return nlohmann::json::object();
        }
    }

    // The distribution includes both ends, hence n - 1. n must be at least 1: with 0 the bound
    // would wrap to the largest size_t.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    const char* token() {
        static const char* tokens[] = {
            "{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "-1", "0", "1e308", "-1e400",
            "2147483648", "0.5", "\"\"", "[0,0]", "[1,2,3,4,5]", "{}", "\"kind\":", "\"scroll\"", "\"button\"",
            "\"children\":[{}]", "\"keys\":[]", "\"v\":[1]", "\"t\":1e9", "\"node\":\"\"", "\\u0000", "\xff\xfe",
            "\"visible\"", "\"ease\":\"out\"",
        };
        return tokens[pick(std::size(tokens))];
    }

    // Swaps the value after a colon for another type.
    void replaceValue(std::string& s, size_t at) {
        size_t colon = s.find(':', at);
        if (colon == std::string::npos) return;
        // The end is found by text alone, so a nested value is cut at its first comma: putting -5
        // into "a":[1,2] gives "a":-5,2], which tests recovery from unbalanced brackets.
        size_t end = s.find_first_of(",}]", colon);
        if (end == std::string::npos) return;
        static const char* values[] = {"\"x\"", "-5", "300", "[]", "{}", "null", "1.5", "[1e30, -1e30]", "true"};
        s.replace(colon + 1, end - colon - 1, values[pick(std::size(values))]);
    }

    std::mt19937 rng_;
};

class LayoutFuzz : public UiTest {};

TEST_F(LayoutFuzz, SeededMutationsNeverCrash) {
    const std::string base = readFixture("full.csb");
    ASSERT_FALSE(base.empty());
    // The unedited layout must parse, or the rejections below would say nothing about the edits.
    ASSERT_TRUE(parseLayout(base, "fuzz.csb").ok());
    const nlohmann::json baseDoc = nlohmann::json::parse(base);
    auto* scene = runScene();

    constexpr int kMutations = 4000;
    int parsed = 0, rejected = 0;
    for (int i = 0; i < kMutations; ++i) {
        // A fresh generator for each round lets a failing i be replayed without the rounds before
        // it; the parity of i also picks the kind of edit.
        Mutator m(0x5eed0000u + static_cast<uint32_t>(i));
        std::string text = i % 2 ? m.mutate(base) : m.mutateTree(baseDoc);
        auto r = parseLayout(text, "fuzz.csb");
        if (!r.ok()) {
            ++rejected;
            // rfind with position 0 can match only at the start, so this checks the prefix.
            ASSERT_EQ(r.error.rfind("asset fuzz.csb", 0), 0u) << "seed " << i << ": " << r.error;
            ASSERT_EQ(r.error.find('\n'), std::string::npos) << "seed " << i;
            continue;
        }
        ++parsed;
        // What parses must also build and animate.
        RefPtr<LayoutRoot> root = buildLayout(r.value);
        ASSERT_NE(root, nullptr);
        scene->addChild(root);
        for (const auto& [name, tl] : r.value.timelines->all()) {
            playTimeline(root.get(), name, (i & 1) != 0);
            Director::get().step(0.13);
        }
        // The scene would otherwise gather the trees of all the earlier rounds and step them too.
        root->removeFromParent();
    }
    // Both outcomes must be exercised for the pass to mean anything.
    EXPECT_GT(parsed, kMutations / 20);
    // With 4000 rounds, more than 200 must parse and more than 1000 must be rejected.
    EXPECT_GT(rejected, kMutations / 4);
    log::clearReported();
}

}  // namespace
