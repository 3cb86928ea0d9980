// The flat state level's lines seen as runs of back-to-back lines: the runs
// must cover every line in order, one run a chunk of the storage, and walks
// from any line must deliver exactly the entries of the column traversal.
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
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

// Runs whose arrays lie apart, as chunks of the storage do: a walk crosses
// their boundaries and the empty line between, from and to every line.
TEST_F(LineRuns, WalkCrossesRunsWhoseArraysLieApart) {
  const FlatLineRuns whole = level->lineRuns();
  ASSERT_EQ(whole.form, RateForm::Coded);  // five distinct rates
  const std::vector<std::pair<int, int>> bounds = {{0, 1}, {1, 2}, {2, 4}, {4, 5}};
  std::vector<std::vector<int>> minors;
  std::vector<std::vector<std::uint16_t>> codes;
  minors.reserve(bounds.size());
  codes.reserve(bounds.size());
  FlatLineRuns split = whole;
  split.runs.clear();
  for (const auto& [first, end] : bounds) {
    std::vector<int>& m = minors.emplace_back();
    std::vector<std::uint16_t>& c = codes.emplace_back();
    for (int i = first; i < end; ++i) {
      m.insert(m.end(), level->minorIndex(i), level->minorIndex(i) + level->major_size[i]);
      const std::uint16_t* line = level->line_storage.codes(i);
      c.insert(c.end(), line, line + level->major_size[i]);
    }
    split.runs.push_back(FlatLineRun{first, end, nullptr, c.data(), m.data()});
  }
  for (int first = 0; first <= 5; ++first) {
    for (int stop = first; stop <= 5; ++stop) {
      EXPECT_EQ(byWalk(split, first, stop), byTraversal(first, stop)) << first << ".." << stop;
    }
  }
  const FlatLinePosition end = split.positionOf(5);
  EXPECT_EQ(end.run, split.runs.size());
}

// A chain of several chunks: each chunk is a run, the runs cover every line
// in order, and a walk over all of them gives every entry as it was put in.
TEST(LineRunsOfChunks, EveryChunkIsARun) {
  const int states = 2000;
  const int big = static_cast<int>(LineStorage::kChunkEntries);
  std::vector<std::int64_t> offsets = {0};
  std::vector<int> rows;
  std::vector<double> rates;
  for (int j = 0; j < states; ++j) {
    const int count = j == 0 || j == 300 ? big : j % 4;
    for (int k = 0; k < count; ++k) {
      rows.push_back((j + k + 1) % states);
      rates.push_back(0.5 * (k % 3 + 1));
    }
    offsets.push_back(static_cast<std::int64_t>(rows.size()));
  }
  FlatStateLevel level(states, 0, offsets, rows, rates);
  const FlatLineRuns runs = level.lineRuns();
  std::vector<std::pair<int, int>> bounds;
  for (const FlatLineRun& run : runs.runs) bounds.emplace_back(run.first_line, run.end_line);
  // A chunk takes columns until it holds a chunk's worth of entries.
  EXPECT_EQ(bounds, (std::vector<std::pair<int, int>>{{0, 1}, {1, 301}, {301, states}}));
  EXPECT_EQ(runs.entry_count, static_cast<std::int64_t>(rows.size()));
  long long wrong = 0;
  std::size_t at = 0;
  int expected_line = 0;
  runs.walk(runs.positionOf(0), states, [&](int line, auto line_rates, const int* minor, int size) {
    wrong += line != expected_line++;
    for (int k = 0; k < size; ++k, ++at) {
      wrong += minor[k] != rows[at];
      wrong += line_rates[k] != rates[at];
    }
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(at, rows.size());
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
