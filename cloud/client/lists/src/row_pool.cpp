#include "lists/row_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lists {
namespace {

constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
constexpr std::size_t kGrain = 16;
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kLargest = kSlabBytes / 4;
constexpr std::size_t kClasses = kLargest / kGrain + 1;

struct FreeBlock {
  FreeBlock* next;
};

// The head of a slab, at its start; the blocks follow.
struct Slab {
  std::size_t blockBytes = 0;
  std::size_t live = 0;       // blocks handed out
  std::size_t carved = 0;     // blocks cut from the slab so far
  std::size_t capacity = 0;   // blocks the slab holds
  FreeBlock* free = nullptr;  // freed blocks
  Slab* prev = nullptr;       // in its class's list of slabs with room
  Slab* next = nullptr;
  bool listed = false;
};
static_assert(sizeof(Slab) <= kHeaderBytes);

struct SizeClass {
  Slab* withRoom = nullptr;
  std::size_t slabs = 0;
};

struct Pool {
  std::mutex lock;
  SizeClass classes[kClasses];
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: rows may be freed during exit
  return *pool;
}

std::size_t Rounded(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain * kGrain; }

void Link(SizeClass& c, Slab* s) {
  s->prev = nullptr;
  s->next = c.withRoom;
  if (c.withRoom) c.withRoom->prev = s;
  c.withRoom = s;
  s->listed = true;
}

void Unlink(SizeClass& c, Slab* s) {
  if (s->prev) s->prev->next = s->next;
  else c.withRoom = s->next;
  if (s->next) s->next->prev = s->prev;
  s->prev = s->next = nullptr;
  s->listed = false;
}

// A slab aligned to its size, so that a block finds its slab by its address.
void* MapSlab() {
#if defined(__linux__)
  void* raw = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + 2 * kSlabBytes;
  if (end > aligned + kSlabBytes) munmap(reinterpret_cast<void*>(aligned + kSlabBytes), end - aligned - kSlabBytes);
  return reinterpret_cast<void*>(aligned);
#else
  return std::aligned_alloc(kSlabBytes, kSlabBytes);
#endif
}

void UnmapSlab(void* memory) {
#if defined(__linux__)
  munmap(memory, kSlabBytes);
#else
  std::free(memory);
#endif
}

Slab* NewSlab(std::size_t blockBytes) {
  void* memory = MapSlab();
  if (memory == nullptr) return nullptr;
  Slab* s = new (memory) Slab;
  s->blockBytes = blockBytes;
  s->capacity = (kSlabBytes - kHeaderBytes) / blockBytes;
  return s;
}

Slab* SlabOf(void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1));
}

}  // namespace

void* AllocateRowBlock(std::size_t bytes) noexcept {
  const std::size_t size = Rounded(bytes == 0 ? 1 : bytes);
  if (size > kLargest) return ::operator new(size, std::nothrow);
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  SizeClass& c = pool.classes[size / kGrain];
  Slab* s = c.withRoom;
  if (s == nullptr) {
    s = NewSlab(size);
    if (s == nullptr) return nullptr;
    ++c.slabs;
    Link(c, s);
  }
  void* block;
  if (s->free != nullptr) {
    block = s->free;
    s->free = s->free->next;
  } else {
    block = reinterpret_cast<char*>(s) + kHeaderBytes + s->carved * size;
    ++s->carved;
  }
  ++s->live;
  if (s->free == nullptr && s->carved == s->capacity) Unlink(c, s);
  return block;
}

void FreeRowBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  const std::size_t size = Rounded(bytes == 0 ? 1 : bytes);
  if (size > kLargest) {
    ::operator delete(block);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  SizeClass& c = pool.classes[size / kGrain];
  Slab* s = SlabOf(block);
  auto* f = static_cast<FreeBlock*>(block);
  f->next = s->free;
  s->free = f;
  --s->live;
  // The class's last slab stays, so that a small list changing one row does not take and
  // give back a slab every time.
  if (s->live == 0 && c.slabs > 1) {
    if (s->listed) Unlink(c, s);
    --c.slabs;
    s->~Slab();
    UnmapSlab(s);
    return;
  }
  if (!s->listed) Link(c, s);
}

std::size_t RowSlabCount(std::size_t bytes) noexcept {
  const std::size_t size = Rounded(bytes == 0 ? 1 : bytes);
  if (size > kLargest) return 0;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.classes[size / kGrain].slabs;
}

}  // namespace lists
