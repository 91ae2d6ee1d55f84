#pragma once
// Working memory whose pages are all put in place when it is made, by one system call, rather
// than one page fault per page at its first use: a fault costs far more than the page's share
// of one call, above all on a virtual machine. For memory that is written throughout soon
// after it is made.

#include <cstddef>

namespace tamrix {

class populated_memory {
 public:
  // At least `bytes` bytes (at least 1), zeroed. Throws std::bad_alloc when the system has
  // none to give.
  explicit populated_memory(std::size_t bytes);
  populated_memory(const populated_memory&) = delete;
  populated_memory& operator=(const populated_memory&) = delete;
  ~populated_memory();

  [[nodiscard]] char* data() const { return data_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tamrix
