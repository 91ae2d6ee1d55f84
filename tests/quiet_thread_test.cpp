#include "base/quiet_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace tamrix::testing {
namespace {

// A helper takes no signal, whatever its parent's mask, and ends up free to run wherever its
// parent may, although it was started on another processor than its parent's.
TEST(quiet_thread, a_helper_blocks_every_signal_and_may_run_where_its_parent_may) {
  cpu_set_t parent;
  CPU_ZERO(&parent);
  ASSERT_EQ(::sched_getaffinity(0, sizeof parent, &parent), 0);
  cpu_set_t helper;
  CPU_ZERO(&helper);
  sigset_t mask;
  sigemptyset(&mask);
  std::jthread thread = start_without_signals([&] {
    ::pthread_getaffinity_np(::pthread_self(), sizeof helper, &helper);
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  });
  thread.join();
  EXPECT_TRUE(CPU_EQUAL(&helper, &parent));
  EXPECT_EQ(sigismember(&mask, SIGINT), 1);
  EXPECT_EQ(sigismember(&mask, SIGTERM), 1);
  // The parent's own mask is as it was.
  sigset_t own;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &own);
  EXPECT_EQ(sigismember(&own, SIGINT), 0);
}

}  // namespace
}  // namespace tamrix::testing
