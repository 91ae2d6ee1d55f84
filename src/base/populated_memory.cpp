/*
 * Ties one anonymous memory mapping to the lifetime of an object.
 */
#include "base/populated_memory.h"

#include <sys/mman.h>

#include <cassert>
#include <new>

namespace tamrix {

populated_memory::populated_memory(std::size_t bytes) : size_(bytes) {
  assert(bytes >= 1);
  void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  // Throwing here means the destructor never runs, so munmap is never given MAP_FAILED.
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
}

populated_memory::~populated_memory() { ::munmap(data_, size_); }

}  // namespace tamrix
