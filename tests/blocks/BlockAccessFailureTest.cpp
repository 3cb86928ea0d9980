// Block access that cannot be served ends the run with a message on its
// stream and exit status 1, and nothing else is written.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BlockTestSupport.h"
#include "TestChains.h"
#include "support/ExpectedTexts.h"
#include "support/RunEndCapture.h"

namespace blocks {
namespace {

using testsupport::TempDir;
using testsupport::catchRunEnd;
using testsupport::Release;
using testsupport::To;

using expected::kBlockNotComputed;
using expected::kLineAccessAfterBlocks;

// Loads the chain, switches it to columns and, when `major_blocks` is not 0,
// builds the block storage of that grid.
std::unique_ptr<FlatStateLevel> prepare(const TempDir& dir, bool three_states, int major_blocks,
                                        int minor_blocks) {
  auto level = three_states
                   ? std::make_unique<FlatStateLevel>(
                         StateSpaceFiles{kThreeStateArm, kTwoPVVar, kTwoPVType}.writeTo(dir))
                   : shapedChain().load(dir);
  allEntries(*level);
  if (major_blocks != 0) {
    Partition p1 = request(major_blocks);
    Partition p2 = request(minor_blocks);
    level->getSubMatrixPartition(p1, p2);
    delete[] p1.boundaries;
    delete[] p2.boundaries;
  }
  return level;
}

TEST(BlockAccessFailure, BlockThatCannotBeLocated) {
  // With 3x3 blocks over 24 states the boundaries are 0, 8, 16, 24, so [0,8) x [0,8) is a block
  // while [4,12), [0,4) and [0,16) are not, nor is any range whose major part misses the block
  // starts.
  const struct {
    const char* what;
    bool three_states;
    int major_blocks, minor_blocks;  // 0: storage never built
    bool point;                      // false: the container is never pointed
    // The range handed to getSubMatrix: major lines [a, b) and minor indices [c, d).
    int a, b, c, d;
  } cases[] = {
      {"storage never built", false, 0, 0, true, 0, 8, 0, 8},
      {"range straddles two major blocks", false, 3, 3, true, 4, 12, 0, 8},
      {"range straddles two minor blocks", false, 3, 3, true, 0, 8, 4, 12},
      {"range is part of one block", false, 3, 3, true, 0, 4, 0, 8},
      {"range covers two blocks", false, 3, 3, true, 0, 16, 0, 8},
      {"container never pointed", false, 3, 3, false, 0, 0, 0, 0},
      // Three states in five major blocks: 0, 0, 1, 1, 2, 3.
      {"block starting where an earlier one starts", true, 5, 1, true, 0, 1, 0, 3},
      {"another such block", true, 5, 1, true, 1, 2, 0, 3},
      {"empty range past the last block", true, 5, 1, true, 3, 3, 0, 3},
  };
  // Each case gets its own directory and level, so one case's failure cannot leave state behind
  // for the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto level = prepare(dir, c.three_states, c.major_blocks, c.minor_blocks);
    BaseStateLevel::EdgeBaseContainer* sm = nullptr;
    BaseStateLevel::EdgeBaseIterator* it = nullptr;
    // Both are allocated outside the capture, so they can still be released after the run end has
    // been caught.
    level->allocateSubMatrixContainer(sm);
    level->allocateSubMatrixIterator(it);
    // The failure may show either when the container is pointed or when its walk begins; both
    // steps sit inside the capture. The unpointed case can only fail at begin.
    const auto outcome = catchRunEnd([&] {
      if (c.point) level->getSubMatrix(c.a, c.b, c.c, c.d, sm);
      EdgeBuffer buf{};
      sm->begin(it, buf);
    });
    // The block failure goes to standard output, unlike the line-access and partition failures
    // below, which go to standard error.
    expectRunEnd(outcome, To::Out, kBlockNotComputed);
    level->deallocateSubMatrixContainer(sm);
    level->deallocateSubMatrixIterator(it);
  }
}

// Once the block storage is built, every line-based access ends the run, and so does switching
// back to rows.
TEST(BlockAccessFailure, LineAccessAfterTheBuild) {
  using Access = std::function<void(FlatStateLevel&)>;
  const struct {
    const char* what;
    Access access;
  } cases[] = {
      {"getRow",
       [](FlatStateLevel& level) {
         BaseStateLevel::EdgeBaseContainer* c = nullptr;
         level.allocateRowContainer(c);
         // Release ties the container's release to leaving this scope, so each case frees what it
         // allocated.
         const Release release([&] { level.deallocateRowContainer(c); });
         level.getRow(0, c);
       }},
      {"getColumn",
       [](FlatStateLevel& level) {
         BaseStateLevel::EdgeBaseContainer* c = nullptr;
         level.allocateColumnContainer(c);
         const Release release([&] { level.deallocateColumnContainer(c); });
         level.getColumn(0, c);
       }},
      {"getAllEdges",
       [](FlatStateLevel& level) {
         BaseStateLevel::EdgeBaseContainer* c = nullptr;
         level.allocateAllEdgesContainer(c);
         const Release release([&] { level.deallocateAllEdgesContainer(c); });
         level.getAllEdges(c);
       }},
      {"switch to rows", [](FlatStateLevel& level) { level.switch_orientation(ROW_ORIENTED); }},
      {"range traversal",
       [](FlatStateLevel& level) {
         BaseStateLevel::EdgeBaseContainer* aux = nullptr;
         BaseStateLevel::EdgeBaseIterator* it = nullptr;
         level.allocateSubMatrixAuxContainer(aux);
         level.allocateSubMatrixAuxIterator(it);
         const Release release([&] {
           level.deallocateSubMatrixAuxContainer(aux);
           level.deallocateSubMatrixAuxIterator(it);
         });
         // 0 to 24 in both ranges covers all 24 states of the shaped chain, so the whole line
         // storage is asked for.
         level.getSubMatrixAux(0, 24, 0, 24, aux);
         aux->begin(it);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A 2x2 grid is enough to put the level in block mode before the access is tried.
    auto level = prepare(dir, false, 2, 2);
    expectRunEnd(catchRunEnd([&] { c.access(*level); }), To::Err, kLineAccessAfterBlocks);
  }
}

TEST(BlockAccessFailure, PartitionRequestsThatCannotBeServed) {
  const struct {
    const char* what;
    std::function<void(FlatStateLevel&)> request_partitions;
    std::string message;
  } cases[] = {
      {"a second build, with no line storage left",
       [](FlatStateLevel& level) {
         Partition p1 = request(2);
         Partition p2 = request(2);
         level.getSubMatrixPartition(p1, p2);
         const Release release([&] {
           delete[] p1.boundaries;
           delete[] p2.boundaries;
         });
         level.getSubMatrixPartition(p1, p2);
       },
       "The block storage has already been built; it cannot be built again.\n"},
      {"no blocks requested",
       [](FlatStateLevel& level) {
         // Zero blocks is refused even by the plain row partition, with no block storage involved.
         Partition p = request(0);
         level.getRowPartition(p);
       },
       "A partition needs at least one block, not 0.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A grid of 0 skips the build. The level is switched to columns but still has its line
    // storage.
    auto level = prepare(dir, false, 0, 0);
    expectRunEnd(catchRunEnd([&] { c.request_partitions(*level); }), To::Err, c.message);
  }
}

}  // namespace
}  // namespace blocks
