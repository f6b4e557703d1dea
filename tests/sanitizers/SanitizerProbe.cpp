// Checks the sanitizer options the tests run with, in a program of its own:
//   sanitizer_probe leak <module>   loses an allocation: the leak report must name it
//   sanitizer_probe tls <module>    places a dynamic thread-local block at 16 bytes
//                                   into a page and ends normally
// Older sanitizer runtimes take such a block for an old C-library layout and read
// its range from the allocator's chunk header; the leak check at exit then scans
// that made-up range and dies ("Tracer caught signal 11"), unless
// intercept_tls_get_addr=0 is in force.
#include "ThreadBlockModule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

using TouchFunction = void* (*)();

TouchFunction LoadModule(const char* path)
{
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "sanitizer_probe: %s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<TouchFunction>(dlsym(module, "TouchThreadBlock"));
}

// Kept in a global, then dropped: nothing points at the allocation any more.
void* volatile lostAllocation = nullptr;

__attribute__((noinline)) void LoseAnAllocationOnPurpose()
{
    lostAllocation = std::malloc(4242);
    std::memset(lostAllocation, 7, 4242);
    lostAllocation = nullptr;
}

// The next allocation of the block's size is made to start 16 bytes into a page.
// Freed chunks wait in the sanitizer's quarantine, so chunks are taken in address
// order until the one before that place; the test is skipped when the chunks
// come in another order.
int PlaceThreadBlockAtPageStart(TouchFunction touch)
{
    constexpr std::uintptr_t kChunk = 64; // the block and the allocator's 16-byte header
    std::vector<void*> taken;
    void* expected = nullptr;
    for (int i = 0; i < 100000 && !expected; ++i) {
        void* p = std::malloc(kThreadBlockSize);
        taken.push_back(p);
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        if ((at + kChunk) % 4096 == 16)
            expected = reinterpret_cast<void*>(at + kChunk);
    }
    void* block = touch();
    for (void* p : taken)
        std::free(p);
    if (block != expected) {
        std::printf("thread block at %p, not at %p: placement not reproduced\n", block, expected);
        return 77;
    }
    std::printf("thread block at %p, 16 bytes into a page\n", block);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sanitizer_probe leak|tls <module>\n");
        return 2;
    }
    const TouchFunction touch = LoadModule(argv[2]);
    if (!touch)
        return 2;
    if (std::strcmp(argv[1], "leak") == 0) {
        touch();
        LoseAnAllocationOnPurpose();
        return 0;
    }
    if (std::strcmp(argv[1], "tls") == 0)
        return PlaceThreadBlockAtPageStart(touch);
    return 2;
}
