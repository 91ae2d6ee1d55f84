#pragma once
// A second thread that does the writing, so that computing and formatting the next lines
// overlaps with handing the previous ones to the system. Chunks are written in the order they
// were submitted, so every file gets exactly the bytes it would get without the thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tamrix {

class write_queue {
 public:
  // `pool` spare buffers of `buffer_size` bytes bound how far the computing may run ahead.
  write_queue(std::size_t buffer_size, std::size_t pool);
  ~write_queue();  // writes what is queued, then stops the thread
  write_queue(const write_queue&) = delete;
  write_queue& operator=(const write_queue&) = delete;

  std::size_t buffer_size() const { return buffer_size_; }

  // A free buffer; waits while all of them are queued.
  std::unique_ptr<char[]> take_buffer();

  // Queues `size` bytes of `buffer` for `fd`; the buffer comes back to the pool once written.
  void submit(int fd, std::unique_ptr<char[]> buffer, std::size_t size);

  // Waits until everything queued is written. Returns the first error number met writing to
  // `fd` (0 when none) and forgets it.
  int drain(int fd);

 private:
  struct chunk {
    int fd;
    std::unique_ptr<char[]> buffer;
    std::size_t size;
  };

  void run();

  // Wakes the thread for whatever is queued and waits, with the lock held, until `done`.
  template <typename Predicate>
  void wait_for_writer(std::unique_lock<std::mutex>& lock, Predicate done);

  static constexpr std::size_t wake_batch = 8;

  std::size_t buffer_size_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<chunk> queue_;
  std::vector<std::unique_ptr<char[]>> free_;
  std::unordered_map<int, int> errors_;
  bool busy_ = false;
  bool urgent_ = false;  // someone waits: write even a short queue
  int waiting_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tamrix
