#include "text/write_queue.h"

#include <signal.h>

#include <cerrno>
#include <string_view>

#include "text/console.h"

namespace tamrix {

write_queue::write_queue(std::size_t buffer_size, std::size_t pool) : buffer_size_(buffer_size) {
  for (std::size_t k = 0; k < pool; ++k) free_.push_back(std::make_unique<char[]>(buffer_size));
  // The thread takes no signals: an interrupt is handled by the thread that may be creating a
  // temporary file, which holds interrupts back while it does.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  thread_ = std::thread([this] { run(); });
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

write_queue::~write_queue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_one();
  thread_.join();
}

std::unique_ptr<char[]> write_queue::take_buffer() {
  std::unique_lock lock(mutex_);
  if (free_.empty()) wait_for_writer(lock, [this] { return !free_.empty(); });
  std::unique_ptr<char[]> buffer = std::move(free_.back());
  free_.pop_back();
  return buffer;
}

void write_queue::submit(int fd, std::unique_ptr<char[]> buffer, std::size_t size) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({fd, std::move(buffer), size});
    wake = queue_.size() >= wake_batch;
  }
  // Waking the thread for every chunk costs more than the chunk's write: it wakes for a batch.
  if (wake) work_ready_.notify_one();
}

int write_queue::drain(int fd) {
  std::unique_lock lock(mutex_);
  wait_for_writer(lock, [this] { return queue_.empty() && !busy_; });
  const auto found = errors_.find(fd);
  if (found == errors_.end()) return 0;
  const int error = found->second;
  errors_.erase(found);
  return error;
}

template <typename Predicate>
void write_queue::wait_for_writer(std::unique_lock<std::mutex>& lock, Predicate done) {
  ++waiting_;
  urgent_ = true;
  work_ready_.notify_one();
  work_done_.wait(lock, done);
  --waiting_;
}

void write_queue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] {
      return stopping_ || queue_.size() >= wake_batch || (urgent_ && !queue_.empty());
    });
    if (queue_.empty()) {
      if (stopping_) return;
      continue;
    }
    chunk next = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    const bool failed_before = errors_.contains(next.fd);
    lock.unlock();
    // After a failure the file is abandoned: later chunks for it are not written.
    const bool ok =
        failed_before || write_all(next.fd, std::string_view(next.buffer.get(), next.size));
    const int error = ok ? 0 : (errno == 0 ? EIO : errno);
    lock.lock();
    if (!ok) errors_.emplace(next.fd, error);
    free_.push_back(std::move(next.buffer));
    busy_ = false;
    if (queue_.empty()) urgent_ = false;
    if (waiting_ > 0) work_done_.notify_all();
  }
}

}  // namespace tamrix
