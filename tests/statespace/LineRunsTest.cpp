// The flat state level's lines seen as runs of back-to-back lines: the runs
// must cover every line in order, split wherever a line does not continue
// the one before it, and walks from any line must deliver exactly the
// entries of the column traversal.
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "StateSpaceFixture.h"
#include "statespace/FlatLineTraversal.h"
#include "support/ExpectedTexts.h"
#include "support/RunEndCapture.h"

namespace {

using testsupport::RunEndOutcome;
using testsupport::TempDir;
using testsupport::To;

using Entry = std::tuple<int, int, double>;  // row, col, rate
using Entries = std::vector<Entry>;

// Five states; as columns: 0 <- rows 1, 3, 4; 1 <- rows 0, 2; 2 empty;
// 3 <- rows 0, 4; 4 <- row 3.
constexpr const char* kArm =
    "1 5\n"
    "1 2 1.5 4 0.75 0\n"
    "2 1 2.0 0\n"
    "3 2 3.0 0\n"
    "4 1 0.5 5 1.25 0\n"
    "5 1 4.0 4 2.5 0\n";

class LineRuns : public testing::Test {
 protected:
  void SetUp() override {
    level = std::make_unique<FlatStateLevel>(StateSpaceFiles{kArm, "", "Version:1\nNumPV:0\n"}.writeTo(dir));
    level->switch_orientation(COLUMN_ORIENTED);
  }

  // Columns first .. stop-1 through the column traversal.
  Entries byTraversal(int first, int stop) {
    BaseStateLevel::EdgeBaseContainer* c = nullptr;
    BaseStateLevel::EdgeBaseIterator* it = nullptr;
    level->allocateColumnContainer(c);
    level->allocateColumnIterator(it);
    Entries seen;
    EdgeBuffer buf{};
    for (int j = first; j < stop; ++j) {
      level->getColumn(j, c);
      for (c->begin(it, buf); !buf.end; it->next(buf)) seen.emplace_back(buf.row, buf.col, buf.rate);
    }
    level->deallocateColumnContainer(c);
    level->deallocateColumnIterator(it);
    return seen;
  }

  static Entries byWalk(const FlatLineRuns& runs, int first, int stop) {
    Entries seen;
    int expected_line = first;
    runs.walk(runs.positionOf(first), stop,
              [&](int line, auto rates, const int* minor, int size) {
                EXPECT_EQ(line, expected_line++);
                for (int k = 0; k < size; ++k) seen.emplace_back(minor[k], line, rates[k]);
              });
    EXPECT_EQ(expected_line, stop);
    return seen;
  }

  TempDir dir;
  std::unique_ptr<FlatStateLevel> level;
};

TEST_F(LineRuns, LoadedStorageIsOneRunAndWalksLikeTheTraversal) {
  const FlatLineRuns runs = level->lineRuns();
  EXPECT_EQ(runs.line_count, 5);
  EXPECT_EQ(runs.entry_count, 8);
  ASSERT_EQ(runs.runs.size(), 1u);
  EXPECT_EQ(runs.runs[0].first_line, 0);
  EXPECT_EQ(runs.runs[0].end_line, 5);
  for (const auto& [first, stop] : std::vector<std::pair<int, int>>{{0, 5}, {1, 4}, {2, 3}, {3, 5}, {5, 5}}) {
    EXPECT_EQ(byWalk(runs, first, stop), byTraversal(first, stop)) << first << ".." << stop;
  }
}

// Lines whose arrays lie elsewhere (as after a chunk boundary) start runs
// of their own; a walk crosses the boundaries and the empty line between.
TEST_F(LineRuns, LineThatDoesNotContinueItsPredecessorStartsARun) {
  ASSERT_TRUE(level->rates.coded());  // five distinct rates
  std::uint16_t** codes = level->rates.codes();
  std::vector<std::uint16_t> moved_codes(codes[1], codes[1] + 2);
  std::vector<int> moved_minor(level->minor_index[1], level->minor_index[1] + 2);
  codes[1] = moved_codes.data();
  level->minor_index[1] = moved_minor.data();
  // Column 4 keeps its rates but gets its minor indices from elsewhere:
  // both arrays must continue for the line to stay in its run.
  std::vector<int> moved_minor4(level->minor_index[4], level->minor_index[4] + 1);
  level->minor_index[4] = moved_minor4.data();

  const FlatLineRuns runs = level->lineRuns();
  std::vector<std::pair<int, int>> bounds;
  for (const FlatLineRun& run : runs.runs) bounds.emplace_back(run.first_line, run.end_line);
  EXPECT_EQ(bounds, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 4}, {4, 5}}));
  EXPECT_EQ(runs.entry_count, 8);

  for (int first = 0; first <= 5; ++first) {
    for (int stop = first; stop <= 5; ++stop) {
      EXPECT_EQ(byWalk(runs, first, stop), byTraversal(first, stop)) << first << ".." << stop;
    }
  }
  const FlatLinePosition end = runs.positionOf(5);
  EXPECT_EQ(end.run, runs.runs.size());
}

TEST_F(LineRuns, RefusedOnceTheBlockStorageHasReplacedTheLines) {
  Partition rows{0, 0, 1, nullptr, 0};
  Partition cols{0, 0, 1, nullptr, 0};
  level->getSubMatrixPartition(rows, cols);  // builds the block storage
  delete[] rows.boundaries;
  delete[] cols.boundaries;
  const RunEndOutcome outcome = testsupport::catchRunEnd([&] { (void)level->lineRuns(); });
  testsupport::expectRunEnd(outcome, To::Err, expected::kLineAccessAfterBlocks);
}

}  // namespace
