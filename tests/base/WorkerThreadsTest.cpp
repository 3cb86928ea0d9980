#include "base/WorkerThreads.h"

#include <gtest/gtest.h>

namespace {

// TARVEX_THREADS can only lower the machine's count; anything that is not a
// positive whole number leaves it.
TEST(WorkerThreadsTest, SettingLowersTheHardwareCount) {
  struct Case {
    unsigned hardware;
    const char* setting;
    int expected;
  };
  const Case cases[] = {
      {2, nullptr, 2}, {8, "3", 3},   {2, "1", 1},  {2, "5", 2},    {0, nullptr, 1},
      {0, "4", 1},     {4, "0", 4},   {4, "-2", 4}, {4, "two", 4},  {4, "2x", 4},
      {4, "", 4},      {4, " 2", 4},  {4, "99999999999999999999", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workerThreadCount(c.hardware, c.setting), c.expected)
        << c.hardware << " / " << (c.setting != nullptr ? c.setting : "(unset)");
  }
}

}  // namespace
