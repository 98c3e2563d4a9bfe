// Memory of list rows and their cells.
//
// A listing of 100,000 rows made 200,000 allocations of a few hundred bytes to a couple of
// kilobytes each, most of the listing's time going to the allocator growing its heap and to
// first touches of fresh pages. Rows and cell arrays come instead from 2 MiB slabs, one per
// block size, mapped whole (no heap growing a page run at a time, no block headers); a slab
// goes back to the system when its last block is freed, the last slab of a size aside.
// Blocks may be freed on any thread. (Huge pages were tried: on a busy machine their faults
// waited on the kernel's compaction and the listing got slower.)
#pragma once
#include <cstddef>

namespace lists {

// A block of at least `bytes` bytes, aligned for any object of the list's types (16
// bytes), or null when the system gives no memory. Blocks larger than a slab's quarter
// come from operator new.
void* AllocateRowBlock(std::size_t bytes) noexcept;
// Frees a block of AllocateRowBlock with the same size (null: nothing).
void FreeRowBlock(void* block, std::size_t bytes) noexcept;

// The slabs held for a block size (tests look at what a fill and a clear leave).
std::size_t RowSlabCount(std::size_t bytes) noexcept;

}  // namespace lists
