#include "local_storage_medium.h"

#include <cstdint>
#include <cstdlib>

#include "page_calls.h"

namespace web {

std::string takeText(char* p) {
    if (!p) return {};
    std::string s(p);
    std::free(p);
    return s;
}

namespace {

// A failed call's reason, or "" when it worked.
bool worked(char* failure, std::string& why) {
    if (!failure) return true;
    why = takeText(failure);
    return false;
}

// The value under `key`: Read, Missing, or Unreadable with `why`.
eng::StoreMedium::Load get(const std::string& key, std::string& text, std::string& why) {
    uint32_t out[2] = {0, 0};
    if (!worked(morlo_storage_get(key.c_str(), out), why)) return eng::StoreMedium::Load::Unreadable;
    char* value = reinterpret_cast<char*>(static_cast<uintptr_t>(out[0]));
    if (!value) return eng::StoreMedium::Load::Missing;
    text.assign(value, out[1]);
    std::free(value);
    return eng::StoreMedium::Load::Read;
}

}  // namespace

std::string LocalStorageMedium::describe() const { return "store in local storage \"" + key_ + "\""; }

eng::StoreMedium::Load LocalStorageMedium::load(std::string& text, std::string& why) { return get(key_, text, why); }

bool LocalStorageMedium::exists() const {
    std::string text, why;
    // One that cannot be read is still there, as far as anyone can tell.
    return get(key_, text, why) != Load::Missing;
}

bool LocalStorageMedium::setAside(std::string& movedTo, std::string& why) {
    for (int i = 0; i < 10000; ++i) {
        std::string target = key_ + ".corrupt";
        if (i > 0) target += "." + std::to_string(i);
        std::string taken;
        const Load there = get(target, taken, why);
        if (there == Load::Read) continue;
        if (there == Load::Unreadable) return false;
        if (!worked(morlo_storage_move(key_.c_str(), target.c_str()), why)) return false;
        movedTo = "\"" + target + "\"";
        return true;
    }
    why = "no free .corrupt key";
    return false;
}

bool LocalStorageMedium::save(const std::string& text, std::string& why) {
    // One setItem replaces the value whole: there is no half-written state.
    return worked(morlo_storage_set(key_.c_str(), text.c_str()), why);
}

}  // namespace web
