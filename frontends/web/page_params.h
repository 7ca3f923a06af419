#pragma once
// The page's URL parameters (location.search): "seed=N" plays with a fixed
// seed, as the desktop's --seed does; "stats=1" shows the frame-rate corner,
// as the desktop's --stats does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct PageParams {
    std::optional<uint64_t> seed;  // unset: a new seed each load
    bool stats = false;
};

// Reads `query` ("?seed=7&x=1", the "?" optional). Unknown parameters are
// left to others; a bad seed leaves it unset and says why in `warning`;
// stats is on for "stats=1" only.
PageParams parsePageParams(std::string_view query, std::string& warning);

}  // namespace web
