// Large working blocks (the hierarchical triangles): not zeroed, and from a few huge pages on
// in huge pages where the system grants them, so that filling and reading them across rows
// costs fewer page faults and TLB misses.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace vorn {

struct TLargeBlockFree {
    void operator()(void* Block) const { std::free(Block); }
};

template <class T> using TLargeBlock = std::unique_ptr<T[], TLargeBlockFree>;

// Count values of T; raises std::bad_alloc when they do not fit.
template <class T> TLargeBlock<T> NewLargeBlock(std::size_t Count)
{
    constexpr std::size_t huge = std::size_t{1} << 21;
    const std::size_t bytes = std::max<std::size_t>(Count, 1) * sizeof(T);
    void* block = nullptr;
    if (bytes >= 4 * huge) {
        block = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
        if (block != nullptr)
            madvise(block, bytes, MADV_HUGEPAGE); // a hint: refused, it changes nothing
    } else {
        block = std::malloc(bytes);
    }
    if (block == nullptr)
        throw std::bad_alloc();
    return TLargeBlock<T>(static_cast<T*>(block));
}

} // namespace vorn
