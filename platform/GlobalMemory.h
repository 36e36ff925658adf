#pragma once
// Movable blocks of memory passed between a drag source and a drop target,
// reached through a lock. A handle owns its block until GlobalFree.

#include <cstddef>

struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of size bytes, always zero-filled; null when it cannot be had.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t size);
// Frees the block; answers null on success, as the handle it was given on
// failure (a block that is still locked is freed all the same).
HGLOBAL GlobalFree(HGLOBAL memory);
// The block's bytes, counting one more lock; null for a null handle.
void* GlobalLock(HGLOBAL memory);
// Counts one lock less; true while locks remain.
bool GlobalUnlock(HGLOBAL memory);
// The block's size in bytes; 0 for a null handle.
std::size_t GlobalSize(HGLOBAL memory);

// A new block holding a copy of size bytes; null when it cannot be had.
HGLOBAL GlobalCopyOf(const void* bytes, std::size_t size);
