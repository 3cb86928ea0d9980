// The variables a steady-state run leaves out are named, so that a variable
// of another type is not dropped without a word.
#include "pv/SkippedVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pv/PvTestSupport.h"

namespace {

using pvtest::MemoryStateLevel;

TEST(SkippedVariablesTest, NamesEveryVariableWhoseTypeIsNotTheSteadyState) {
  struct Case {
    std::vector<int> types;
    const char* note;
  };
  const Case cases[] = {
      {{3, 1, 3}, "Not evaluated (type code other than 3): queue\n"},
      {{1, 2, 3}, "Not evaluated (type code other than 3): busy, queue\n"},
      // A type file cut short after the first block: the others have no type.
      {{3}, "Not evaluated (type code other than 3): queue, idle\n"},
      {{3, 3, 3}, ""},
      // No type file read: its own note says so, not this one.
      {{}, ""},
  };
  for (const Case& c : cases) {
    MemoryStateLevel level(2, {},
                           {{"busy", {{1, 0}, {0, 0}}},
                            {"queue", {{0, 0}, {2, 0}}},
                            {"idle", {{0, 0}, {1, 0}}}});
    level.types = c.types;
    EXPECT_EQ(skippedVariablesNote(level), c.note) << ::testing::PrintToString(c.types);
  }
}

}  // namespace
