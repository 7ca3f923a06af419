#pragma once
// One input of the store file's reader, as the fuzz target and the regression
// test run it: the reader accepts it or says why; what it accepts is written
// back in a form it reads again to the same text. Any violation aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/store.h"

namespace fuzzcase {

inline void storeJson(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, eng::KeyValueStore::Value> values;
    std::string problem;
    if (!eng::KeyValueStore::parseText(text, values, problem)) {
        if (problem.empty()) std::abort();
        return;
    }
    // Keys that are not UTF-8 are mended on the first write, so the text is
    // stable from the second one on.
    const std::string first = eng::KeyValueStore::formatText(values);
    std::map<std::string, eng::KeyValueStore::Value> again;
    if (!eng::KeyValueStore::parseText(first, again, problem)) std::abort();
    if (again.size() > values.size()) std::abort();
    if (eng::KeyValueStore::formatText(again) != first) std::abort();
}

}  // namespace fuzzcase
