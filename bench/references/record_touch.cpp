/*
 * Allocates blocks of given sizes and either touches their pages or zero-fills them. Prepare must
 * come before each allocating call, which stores its pointers by index into the table Prepare
 * sizes; Release frees the blocks and empties that table.
 */
#include "bench/references/record_touch.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace varez_bench {
namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

RecordMemory::RecordMemory(std::vector<std::size_t> sizes) : sizes_(std::move(sizes)) {
  for (std::size_t size : sizes_) bytes_ += size;
}

RecordMemory::~RecordMemory() { Release(); }

void RecordMemory::Prepare() {
  Release();
  blocks_.assign(sizes_.size(), nullptr);
}

void RecordMemory::AllocateAndTouch() {
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    const std::size_t size = sizes_[i];
    auto* block = static_cast<char*>(::operator new(size));
    // The block's first byte, then the first byte of every later page.
    volatile char* at = block;
    at[0] = 1;
    const std::size_t into_page = reinterpret_cast<std::uintptr_t>(block) % kPage;
    // For a block 4000 bytes into a page with size 5000, the offsets are 96 and 4192: with the
    // first byte, one write in each of its three pages.
    for (std::size_t offset = kPage - into_page; offset < size; offset += kPage) at[offset] = 1;
    blocks_[i] = block;
  }
}

void RecordMemory::AllocateAndClear() {
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    auto* block = static_cast<char*>(::operator new(sizes_[i]));
    std::memset(block, 0, sizes_[i]);
    blocks_[i] = block;
  }
}

void RecordMemory::Release() {
  for (char*& block : blocks_) {
    ::operator delete(block);
    block = nullptr;
  }
  blocks_.clear();
}

}  // namespace varez_bench
