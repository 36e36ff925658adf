/*
 * Emulates handle-based global memory: each handle is a heap block holding a byte vector and a
 * lock count. Lock hands out the vector's data and Unlock only counts down.
 */
#include "platform/GlobalMemory.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

struct GlobalBlock {
    std::vector<unsigned char> Bytes;
    unsigned Locks = 0;
};

HGLOBAL GlobalAlloc(unsigned, std::size_t size) {
    try {
        auto block = std::make_unique<GlobalBlock>();
        // resize value-initialises the bytes, which is why every block is zero-filled whatever
        // flags are passed.
        block->Bytes.resize(size);
        return block.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    delete memory;
    return nullptr;
}

void* GlobalLock(HGLOBAL memory) {
    if (!memory) return nullptr;
    ++memory->Locks;
    return memory->Bytes.data();
}

bool GlobalUnlock(HGLOBAL memory) {
    // A null handle or one with no locks answers false and leaves the count unchanged.
    if (!memory || memory->Locks == 0) return false;
    return --memory->Locks > 0;
}

std::size_t GlobalSize(HGLOBAL memory) { return memory ? memory->Bytes.size() : 0; }

HGLOBAL GlobalCopyOf(const void* bytes, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GHND, size);
    if (memory && size) std::memcpy(memory->Bytes.data(), bytes, size);
    return memory;
}
