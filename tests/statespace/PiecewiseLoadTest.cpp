// Loading both files in pieces on several workers stores exactly what one
// reader stores, bit for bit, codes and their order included, and ends a
// bad load with exactly the single reader's message and position line,
// whatever the piece boundaries: the pieces here are a few bytes, so that
// every record, token and line end of the fixtures falls on a boundary
// somewhere, and the workers outnumber the cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BadStateSpaceCases.h"
#include "StateSpaceFixture.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/LoadPieces.h"
#include "support/RunEndCapture.h"

namespace {

using testsupport::TempDir;
using testsupport::catchRunEnd;

std::uint64_t bitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Everything the load stores, as plain numbers: the rate form with the
// table of distinct rates in code order, each line's columns and rate codes
// (or rate bits), and each PV's form, distinct pairs and per-state pairs.
struct Stored {
  int states = 0;
  int start = 0;
  bool coded = false;
  std::vector<std::uint64_t> rate_table;
  std::vector<std::vector<std::uint64_t>> lines;  // column, then code or bits, per entry
  std::vector<std::string> names;
  std::vector<int> forms;
  std::vector<std::vector<std::uint64_t>> pvs;  // distinct pairs, then every state's pair

  bool operator==(const Stored&) const = default;
};

Stored storedBy(FlatStateLevel& level) {
  Stored s;
  s.states = level.state_count;
  s.start = level.start_state;
  s.coded = level.rates.coded();
  if (s.coded) {
    for (double r : level.rates.table().values()) s.rate_table.push_back(bitsOf(r));
  }
  for (int i = 0; i < level.state_count; ++i) {
    std::vector<std::uint64_t> line;
    for (int k = 0; k < level.major_size[i]; ++k) {
      line.push_back(static_cast<std::uint64_t>(level.minorIndex(i)[k]));
      line.push_back(s.coded ? level.line_storage.codes(i)[k] : bitsOf(level.line_storage.values(i)[k]));
    }
    s.lines.push_back(line);
  }
  s.names = level.pv_names;
  for (const VariableValues& v : level.pv_values) {
    s.forms.push_back(static_cast<int>(v.form()));
    std::vector<std::uint64_t> values;
    for (std::size_t c = 0; c < v.distinctCount(); ++c) {
      values.push_back(bitsOf(v.distinctPairs()[c].first));
      values.push_back(bitsOf(v.distinctPairs()[c].second));
    }
    for (int st = 0; st < v.stateCount(); ++st) {
      values.push_back(bitsOf(v.pair(st).first));
      values.push_back(bitsOf(v.pair(st).second));
    }
    s.pvs.push_back(values);
  }
  return s;
}

// Restores the default pieces and workers when the test ends.
struct PieceSetting {
  PieceSetting(std::size_t bytes, int workers) { load_pieces::setForTesting(bytes, workers); }
  ~PieceSetting() { load_pieces::setForTesting(0, 0); }
};

Stored loadWith(const std::string& base, std::size_t bytes, int workers) {
  PieceSetting setting(bytes, workers);
  FlatStateLevel level(base);
  return storedBy(level);
}

testsupport::RunEndOutcome failureWith(const std::string& base, std::size_t bytes, int workers) {
  PieceSetting setting(bytes, workers);
  return catchRunEnd([&] { FlatStateLevel level(base); });
}

// A type file that matches the names of `var` (its leading tokens that
// begin with a letter), so that loading prints nothing.
std::string pvTypeFor(const std::string& var) {
  std::string names;
  int count = 0;
  std::size_t at = 0;
  for (;;) {
    at = var.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos || !std::isalpha(static_cast<unsigned char>(var[at]))) break;
    const std::size_t end = std::min(var.find_first_of(" \t\r\n", at), var.size());
    names += "Name:" + var.substr(at, end - at) + "\nType:3\nNumTimes:0\n";
    ++count;
    at = end;
  }
  return "Version:1\nNumPV:" + std::to_string(count) + "\n" + names;
}

// Piece sizes from one byte (a piece per byte) to more than a fixture holds.
const std::size_t kPieceSizes[] = {1, 2, 3, 5, 8, 13, 64, 4096};

// Large files: pieces small enough that there are many, not one per byte,
// and pieces large enough to hold more distinct pairs of a PV than a
// piece's table of them.
const std::size_t kLargePieceSizes[] = {61, 1000, 65536, std::size_t{4} << 20};

// Rows with `distinct` distinct rates over `states` states, two entries per
// row, one record per line.
std::string manyRatesArm(int states, int distinct) {
  std::string arm = "1 " + std::to_string(states) + "\n";
  char rate[64];
  for (int i = 1; i <= states; ++i) {
    arm += std::to_string(i);
    for (int k = 0; k < 2; ++k) {
      const int code = (2 * (i - 1) + k) % distinct;
      std::snprintf(rate, sizeof rate, " %d %.17g", i % states + 1, 1.0 + code / 1024.0);
      arm += rate;
    }
    arm += " 0\n";
  }
  return arm;
}

// `states` rows of no entries.
std::string manyStatesArm(int states) {
  std::string arm = "1 " + std::to_string(states) + "\n";
  for (int i = 1; i <= states; ++i) arm += std::to_string(i) + " 0\n";
  return arm;
}

// PV A of `distinct` distinct pairs over `states` states, B of one.
std::string manyPairsVar(int states, int distinct) {
  std::string var = "A B\n";
  for (int s = 1; s <= states; ++s) {
    var += std::to_string(s) + " " + std::to_string((s - 1) % distinct) + " 1 2 3\n";
  }
  return var;
}

TEST(PiecewiseLoad, StoresWhatTheSingleReaderStores) {
  struct Case {
    const char* what;
    std::string arm;
    std::string var;
    bool large = false;
  };
  std::string many_pairs = "A B";
  for (int s = 1; s <= 300; ++s) {
    // A state listed twice (the later record wins), state 2 never.
    if (s == 2) continue;
    many_pairs += "\n" + std::to_string(s) + " " + std::to_string(s % 7) + " 0.5 -0 " +
                  std::to_string(s) + ".25";
  }
  many_pairs += "\n1 9 9 9 9";
  std::string many_pairs_arm = "1 300\n";
  for (int s = 1; s <= 300; ++s) many_pairs_arm += std::to_string(s) + " 0\n";
  const Case cases[] = {
      {"one record a line", kThreeStateArm, kTwoPVVar},
      {"records spanning lines and sharing them",
       "1\n3 1 2\n0.5 3\n1.25\n0 2 1 2.0 0\n\n3 1 4.0 2 1.0 0",
       "A\nB\n1 0.5\n1.5 2.0 3.0 2 0 0\n0 0\n"},
      {"blank lines, tabs and CRLF",
       "\r\n1 3\r\n\r\n1\t2 0.5 3 1.25 0\r\n2 1 2.0 0\r\n\t\r\n3 1 4.0 2 1.0 0\r\n",
       "A B\r\n1 0.5 1.5 2.0 3.0\r\n\r\n2 0 0 0 0\r\n"},
      {"everything on one line", "1 3 1 2 0.5 3 1.25 0 2 1 2.0 0 3 1 4.0 2 1.0 0",
       "A B 1 0.5 1.5 2.0 3.0 2 0 0 0 0"},
      {"tokens after the last row are never read",
       "1 3\n1 2 0.5 0\n2 0\n3 1 1e-3 0\njunk 7 x\n-1 -1\n", "3\n1\n"},
      {"no PVs, no records", "1 2\n1 2 1 0\n2 1 1 0\n", ""},
      {"names only", "1 2\n1 2 1 0\n2 1 1 0\n", "A B\n"},
      {"rates of every spelling", "2 2\n1 2 +1.5e+2 1 -0.0 0\n2 1 .25 2 -3 1 1e-320 0\n",
       "x 2 -0 +0 1 1e300 -1e300\n"},
      {"repeated and unlisted states, pairs widening past 256", many_pairs_arm, many_pairs},
      {"a rate table overflowing 65,536 codes", manyRatesArm(40000, 70000), "", true},
      {"a rate table of exactly 65,536 codes", manyRatesArm(40000, 65536), "", true},
      {"a PV of more than 65,536 distinct pairs", manyStatesArm(70000), manyPairsVar(70000, 70000),
       true},
      {"a PV of exactly 65,536 distinct pairs", manyStatesArm(70000), manyPairsVar(70000, 65536),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string base =
        StateSpaceFiles{c.arm, c.var, pvTypeFor(c.var)}.writeTo(dir);
    const Stored single = loadWith(base, 0, 1);
    ASSERT_GT(single.states, 1);
    if (c.large) {
      for (std::size_t bytes : kLargePieceSizes) {
        EXPECT_TRUE(loadWith(base, bytes, 3) == single) << bytes << "-byte pieces";
      }
      continue;
    }
    for (std::size_t bytes : kPieceSizes) {
      for (int workers : {2, 5}) {
        EXPECT_TRUE(loadWith(base, bytes, workers) == single)
            << bytes << "-byte pieces, " << workers << " workers";
      }
    }
  }
}

// What the pieces store is also what the files say, not only what the
// single reader says: the rate table overflows into doubles and keeps every
// rate, and the later record of a state wins.
TEST(PiecewiseLoad, StoredValuesAreThoseOfTheFiles) {
  TempDir dir;
  const std::string base =
      StateSpaceFiles{manyRatesArm(40000, 70000), "A\n1 1 2\n2 3 4\n1 5 6\n", pvTypeFor("A")}
          .writeTo(dir);
  PieceSetting setting(1000, 3);
  FlatStateLevel level(base);
  EXPECT_FALSE(level.rates.coded());
  for (int i : {0, 32767, 39999}) {
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(level.minorIndex(i)[k], (i + 1) % 40000);
      EXPECT_EQ(level.rate(i, k), 1.0 + ((2 * i + k) % 70000) / 1024.0);
    }
  }
  EXPECT_EQ(level.pv_values[0].pair(0).first, 6.0);
  EXPECT_EQ(level.pv_values[0].pair(0).second, 5.0);
  EXPECT_EQ(level.pv_values[0].pair(1).first, 4.0);
  EXPECT_EQ(level.pv_values[0].pair(2).first, 0.0);
}

// Twenty rows, one per line after the header (row k on line k + 1).
std::string twentyRows(int bad_row = 0, const char* bad_entry = nullptr, int bad_row2 = 0,
                       const char* bad_entry2 = nullptr) {
  std::string arm = "1 20\n";
  for (int k = 1; k <= 20; ++k) {
    std::string entry = std::to_string(k % 20 + 1) + " 1.5";
    if (k == bad_row) entry = bad_entry;
    if (k == bad_row2) entry = bad_entry2;
    arm += std::to_string(k) + " " + entry + " 0\n";
  }
  return arm;
}

std::string twentyStates(int bad_state = 0, const char* bad_record = nullptr) {
  std::string var = "A\n";
  for (int s = 1; s <= 20; ++s) {
    var += s == bad_state ? std::string(bad_record) : std::to_string(s) + " 0.5 1";
    var += "\n";
  }
  return var;
}

TEST(PiecewiseLoad, TheFirstFaultInFileOrderEndsTheRunAsWithOneReader) {
  struct Case {
    const char* what;
    std::string arm;
    std::string var;
    To to;
    const char* text;
    const char* where;  // "@" for the base path
  };
  const Case cases[] = {
      {"a bad rate in a late row", twentyRows(15, "16 x"), twentyStates(), To::Err, kArmCorrupt,
       "  in @.arm, line 16, at \"x\": expected a finite rate that is not negative\n"},
      {"two bad rows: the earlier is named", twentyRows(5, "6 -1", 18, "19 y"), twentyStates(),
       To::Err, kArmCorrupt,
       "  in @.arm, line 6, at \"-1\": expected a finite rate that is not negative\n"},
      {"a missing row", "1 12\n1 0\n2 0\n3 0\n4 0\n5 0\n6 0\n7 0\n8 0\n9 0\n11 0\n10 0\n12 0\n",
       twentyStates(), To::Out, kMissingRow,
       "  in @.arm, line 11, at \"11\": expected row number 10\n"},
      {"a number running into a word", "1 3\n1 2 0.5x 0\n2 0\n3 0\n", "", To::Err, kArmCorrupt,
       "  in @.arm, line 2, at \"0.5x\": expected a column number from 1 to 3, or 0 to end the "
       "row\n"},
      {"the file ends before the last row", twentyRows().substr(0, twentyRows().find("\n18 ") + 1),
       twentyStates(), To::Err, kArmCorrupt,
       "  in @.arm, line 19, at the end of the file: expected a row number\n"},
      {"a bad .arm file and a bad .var file: the .arm file is named",
       twentyRows(17, "3 -2"), twentyStates(2, "0 1 1"), To::Err, kArmCorrupt,
       "  in @.arm, line 18, at \"-2\": expected a finite rate that is not negative\n"},
      {"a state out of range late in the .var file", twentyRows(), twentyStates(19, "21 1 1"),
       To::Err, kVarCorrupt, "  in @.var, line 20, at \"21\": expected a state number from 1 to 20\n"},
      {"a missing reward at the end of the .var file", twentyRows(), twentyStates() + "20 1\n",
       To::Err, kVarCorrupt, "  in @.var, line 23, at the end of the file: expected a reward value\n"},
      {"the header's last token is a bad state", twentyRows(), "A B\n0x 1 1 1 1\n", To::Err,
       kVarCorrupt, "  in @.var, line 2, at \"0x\": expected a state number from 1 to 20\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string base = StateSpaceFiles{c.arm, c.var, pvTypeFor(c.var)}.writeTo(dir);
    const auto single = failureWith(base, 0, 1);
    expectRunEnd(single, c.to, c.text);
    EXPECT_EQ(single.where, withPath(c.where, base));
    for (std::size_t bytes : kPieceSizes) {
      for (int workers : {2, 5}) {
        SCOPED_TRACE(testing::Message() << bytes << "-byte pieces, " << workers << " workers");
        const auto pieces = failureWith(base, bytes, workers);
        expectRunEnd(pieces, c.to, c.text);
        EXPECT_EQ(pieces.where, single.where);
      }
    }
  }
}

// Every refused state space of the shared table ends the same way in pieces.
TEST(PiecewiseLoad, EveryRefusedStateSpaceEndsAsWithOneReader) {
  for (const BadFileCase& c : kBadStateSpaceCases) {
    if (c.arm_after_load != nullptr) continue;  // a re-read, not a load
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string base = dir.file("model");
    writeBadStateSpace(c, base);
    const auto single = failureWith(base, 0, 1);
    for (std::size_t bytes : {std::size_t{1}, std::size_t{4}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::Message() << bytes << "-byte pieces");
      const auto pieces = failureWith(base, bytes, 3);
      EXPECT_EQ(pieces.ended, single.ended);
      EXPECT_EQ(pieces.stream, single.stream);
      EXPECT_EQ(pieces.text, single.text);
      EXPECT_EQ(pieces.where, single.where);
      EXPECT_EQ(pieces.status, single.status);
    }
  }
}

}  // namespace
