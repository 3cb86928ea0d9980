/*
 * Tests ArgvOrder. Restore writes back the order of the vector taken at construction or by Save,
 * Save moves it to a new vector, and a count of zero or less or a null vector makes Restore write
 * nothing.
 */
#include "base/ArgvOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Writable char arrays, since argv holds char* and string literals cannot be pointed to that way.
char a[] = "prog", b[] = "-E", c_[] = "exp", d[] = "-j";

TEST(ArgvOrderTest, RestoreUndoesAnyReordering) {
  std::vector<char*> args = {a, b, c_, d};
  const std::vector<char*> original = args;
  ArgvOrder order(static_cast<int>(args.size()), args.data());
  std::reverse(args.begin(), args.end());
  // Duplicating a pointer, not just permuting, checks that Restore writes back each word rather
  // than undoing swaps.
  args[1] = args[2];
  order.Restore();
  EXPECT_EQ(args, original);
}

TEST(ArgvOrderTest, SaveSwitchesToTheNewVector) {
  std::vector<char*> first = {a, b, c_, d};
  std::vector<char*> second = {d, c_};
  ArgvOrder order(static_cast<int>(first.size()), first.data());
  order.Save(static_cast<int>(second.size()), second.data());
  second[0] = second[1] = a;
  first[0] = nullptr;
  order.Restore();
  EXPECT_EQ(second, (std::vector<char*>{d, c_}));
  EXPECT_EQ(first[0], nullptr) << "the earlier vector must no longer be written";
}

// With no words to keep, Restore writes nothing, even into a vector that
// changed meanwhile.
TEST(ArgvOrderTest, EmptyOrMissingVectorIsNeverWritten) {
  struct Case {
    const char* what;
    int argc;
    bool with_vector;
  };
  const Case cases[] = {
      {"no vector", 0, false},
      {"zero words", 0, true},
      {"negative count", -1, true},
      {"count without a vector", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char*> args = {a, b, c_, d};
    // "count without a vector" passes 3 words but a null pointer.
    ArgvOrder order(c.argc, c.with_vector ? args.data() : nullptr);
    std::reverse(args.begin(), args.end());
    order.Restore();
    EXPECT_EQ(args, (std::vector<char*>{d, c_, b, a}));
  }
}

}  // namespace
