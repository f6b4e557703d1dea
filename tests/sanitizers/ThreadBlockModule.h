// The thread-local block of ThreadBlockModule.cpp; its size puts it in the smallest
// chunks of the sanitizer's allocator, whose header lies just before the block.
#pragma once

#include <cstddef>

inline constexpr std::size_t kThreadBlockSize = 48;

extern "C" void* TouchThreadBlock();
