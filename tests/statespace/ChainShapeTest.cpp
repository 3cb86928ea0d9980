// The size of a chain read from its files before loading: exact for a small
// file, which is counted whole; within a few per cent for a large one, whose
// entries come from evenly spaced samples.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <string>

#include "bench/ChainFamilies.h"
#include "statespace/ChainShape.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::writeFile;

TEST(ChainShape, SmallFilesAreCountedExactly) {
  testsupport::TempDir dir;
  const std::string base = dir.file("three");
  // The three-state example, one record spread over two lines, and a
  // diagonal entry, which is stored like any other.
  writeFile(base + ".arm", "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0\n 2 -2.0 0\n3 1 4.0 2 1.0 0\n");
  writeFile(base + ".var", "A B 1 0.5 1.5 2.0 3.0 2 0 0 0 0\n");
  const std::optional<ChainShape> shape = measureChainShape(base);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->states, 3);
  EXPECT_DOUBLE_EQ(shape->entries, 6);
  EXPECT_EQ(shape->variables, 2);
}

TEST(ChainShape, HeaderThatCannotBeReadLeavesItToTheLoader) {
  testsupport::TempDir dir;
  const std::string base = dir.file("bad");
  EXPECT_FALSE(measureChainShape(base));  // no .arm file
  for (const char* arm : {"", "1", "x 3\n", "1 1\n1 0\n", "1 -4\n"}) {
    writeFile(base + ".arm", arm);
    EXPECT_FALSE(measureChainShape(base)) << arm;
  }
  // A named pipe is never opened to wait for a writer.
  std::filesystem::remove(base + ".arm");
  ASSERT_EQ(mkfifo((base + ".arm").c_str(), 0644), 0);
  EXPECT_FALSE(measureChainShape(base));
  std::filesystem::remove(base + ".arm");
  // A count of states that the file cannot hold is cut to the rows it can.
  writeFile(base + ".arm", "1 1000000000\n1 2 1.0 0\n2 1 1.0 0\n");
  const std::optional<ChainShape> shape = measureChainShape(base);
  ASSERT_TRUE(shape);
  EXPECT_LE(shape->states, 12);
  EXPECT_EQ(shape->variables, 0);  // no .var file
}

// Both generated families, large enough to be sampled: the entries the
// generator reports, within 3 %.
TEST(ChainShape, SampledEntriesOfGeneratedChains) {
  testsupport::TempDir dir;
  for (ChainFamily family : {ChainFamily::Tandem, ChainFamily::Random}) {
    const std::string name = chainFamilyName(family);
    const ChainSummary written = writeGeneratedChain(family, 400000, dir.slash(), name);
    const std::optional<ChainShape> shape = measureChainShape(dir.file(name));
    ASSERT_TRUE(shape) << name;
    EXPECT_EQ(shape->states, written.states) << name;
    EXPECT_EQ(shape->variables, written.pvs) << name;
    const double entries = static_cast<double>(written.entries);
    EXPECT_LT(std::fabs(shape->entries - entries), 0.03 * entries)
        << name << ": " << shape->entries << " against " << entries;
  }
}

}  // namespace
