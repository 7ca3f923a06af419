// Memory for actions. A big clear starts a dozen actions per block in one
// frame, and they are all dropped a second or so later: their blocks are
// kept, by size, for the next ones instead of going through the general
// heap each time (where a burst of a thousand cost about 200 instructions
// each). What is kept is bounded by the most actions alive at once, and
// what goes beyond a generous count per size goes back to the heap.
//
// Actions live on the game's one thread (their reference counts are plain
// integers, as every Ref's), so the pool takes no lock: a lock and an
// unlock for each of them cost about as much as the heap trip they spare.
#include <cstddef>
#include <new>

#include "engine/action.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MORLO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MORLO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MORLO_POISON(p, n) ((void)(p), (void)(n))
#define MORLO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng {

namespace {

constexpr std::size_t kGrain = 16;    // block sizes are multiples of this
constexpr std::size_t kClasses = 16;  // up to 256 bytes; larger actions use the heap directly
constexpr std::size_t kKeptPerClass = 8192;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data, never destroyed: actions dropped during the process's exit
// still find it, and what it keeps stays reachable for leak checkers.
struct Pools {
    FreeBlock* head[kClasses] = {};
    std::size_t kept[kClasses] = {};
};
Pools& pools() {
    static Pools* p = new Pools;
    return *p;
}

// 0-based class of a block of `size` bytes, or kClasses for the heap.
std::size_t classOf(std::size_t size) {
    return size == 0 || size > kGrain * kClasses ? kClasses : (size - 1) / kGrain;
}

}  // namespace

void* Action::operator new(std::size_t size) {
    const std::size_t c = classOf(size);
    if (c == kClasses) return ::operator new(size);
    Pools& p = pools();
    if (FreeBlock* b = p.head[c]) {
        MORLO_UNPOISON(b, (c + 1) * kGrain);
        p.head[c] = b->next;
        --p.kept[c];
        return b;
    }
    return ::operator new((c + 1) * kGrain);
}

void Action::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = classOf(size);
    if (c == kClasses) {
        ::operator delete(block);
        return;
    }
    Pools& p = pools();
    if (p.kept[c] < kKeptPerClass) {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = p.head[c];
        p.head[c] = b;
        ++p.kept[c];
        // A use after release is reported as one, as it is for the heap's
        // blocks; the link stays readable, for leak checkers to follow.
        MORLO_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), (c + 1) * kGrain - sizeof(FreeBlock));
        return;
    }
    ::operator delete(block);
}

}  // namespace eng
