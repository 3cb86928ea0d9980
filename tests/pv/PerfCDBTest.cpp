/*
 * Checks that perfcdb turns a state probability vector and the per-state reward pairs of a state
 * level into a results text, CSV blocks and pdf/cdf plot files, and that FindNonzeroRewards lists
 * states in the order it finds them. The fixture holds an in-memory three-state level and a
 * names-only solver that writes into a temporary directory. Its run() calls perfcdb once and
 * closes both files, so each fixture test may use it only once. Other tests feed the same chain
 * through FlatStateLevel files, compare every flat storage form bit for bit with the generic
 * traversal, and check how reward type, start time and solver name choose variables and plot
 * names.
 */
#include "pv/PerfCDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pv/PvTestSupport.h"
#include "solver/EvaluationHandOver.h"
#include "statespace/FlatStateLevel.h"
#include "statespace/VariableValues.h"
#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/RunEndCapture.h"
#include "support/TempDir.h"

namespace {

using pvtest::lines;
using pvtest::MemoryStateLevel;
using testsupport::readFile;

// Each variable's block in the results text starts with this line.
const std::string kSeparator = std::string(78, '*');

// The steady state of the three-state example chain.
const double kThreeStateVector[] = {8.0 / 13, 3.0 / 13, 2.0 / 13};

// "busy" is 1 in the first state (split over both reward components) and 0
// elsewhere; "idle" has type 1 and must stay out of a steady-state run.
std::vector<pvtest::Variable> threeStateVariables() {
  // Each variable has one pair per state. The value of busy in a state is the sum of its two
  // components, so busy is 1 with probability 8/13 and 0 with probability 5/13.
  return {{"busy", {{0.25, 0.75}, {0, 0}, {0, 0}}}, {"idle", {{0, 0}, {1, 0}, {1, 0}}}};
}

// Fixture tests share a single perfcdb call through run(), because run() closes both files.
class PerfCDBTest : public ::testing::Test {
 protected:
  // The types follow the order of the variables: busy is type 3 and idle is type 1. The ASSERTs
  // stop the test before perfcdb is given a null file.
  void SetUp() override {
    level.types = {3, 1};
    results = std::fopen(resultsPath.c_str(), "w");
    csv = std::fopen(csvPath.c_str(), "w");
    ASSERT_NE(results, nullptr);
    ASSERT_NE(csv, nullptr);
  }

  // The zero experiment number and the -1 start and stop times reappear in the CSV row and in the
  // ";at time -1" line of each plot. Closing the files here flushes them before readFile.
  void run(bool complementary) {
    perfcdb(&level, &solver, kThreeStateVector, results, csv, 0, -1, -1.0, -1.0, 0,
            complementary, STEADY_STATE_REWARD, "", 0);
    std::fclose(results);
    std::fclose(csv);
  }

  // The directory must be declared first, because members are built in declaration order and the
  // solver and both paths use it.
  testsupport::TempDir dir;
  MemoryStateLevel level{3, {}, threeStateVariables()};
  // The solver name and the directory with its trailing slash make the plot files land in dir as
  // "Exp1.sor.busy.*".
  pvtest::NamesOnlySolver solver{&level, "sor", dir.slash()};
  std::string resultsPath = dir.file("results.txt");
  std::string csvPath = dir.file("results.csv");
  FILE* results = nullptr;
  FILE* csv = nullptr;
};

// Mean 8/13, variance 40/169.
const std::string kThreeStateResults = kSeparator + "\n" +
                                       "Performance variable :  busy\n"
                                       "Mean                 :  6.153846e-01\n"
                                       "Variance             :  2.366864e-01\n"
                                       "Plot files    (pdf)  :  Exp1.sor.busy.pdf.splot\n"
                                       "              (cdf)  :  Exp1.sor.busy.cdf.splot\n";

// Probability points (0, 5/13), (1, 8/13); cumulative points (0, 5/13),
// (1, 1). Written out by hand from the formats.
TEST_F(PerfCDBTest, ThreeStateExampleGoldenFiles) {
  run(false);

  EXPECT_EQ(readFile(resultsPath), kThreeStateResults);

  // NumDistPts is 2, for the values 0 and 1. Each Dist row gives x, P(X=x) and the running sum,
  // which ends at 1.
  EXPECT_EQ(readFile(csvPath),
            "## Exp Num, PV Num, PV Name, Start Time, Stop Time, Type, Mean, Variance,NumDistPts\n"
            "0,0,busy,-1.000000,-1.000000,Results,0.615385,0.236686,2\n"
            "## Dist,x, P(X=x), P(X<=x)\n"
            "Dist,0.000000,0.384615,0.384615\n"
            "Dist,1.000000,0.615385,1.000000\n"
            "\n");

  // Builds the expected splot text, which differs between the two files only in title and points.
  // The cdf file also keeps the ";busy  pdf" line and the "P(X = x)" y label.
  const auto plot = [](const char* title, const char* points) {
    return std::string(
               ";busy  pdf\n"
               ";at time -1\n"
               "New Graph\n"
               "Size 5 by 5\n\n"
               "Graph Font HELVETICA15\n\n"
               "Graph Title ") +
           title +
           "\n"
           "New Text 0.050000, 1.800000\n"
           "Variable name: busy\n"
           "Mean: 0.615385\n"
           "Variance: 0.236686\n\n"
           "Text Font HELVETICA11\n\n"
           "New Text 0.050000, 1.650000\n"
           "Project name: Proj\n"
           "Study name: Study\n"
           "Experiment name: Exp1\n\n"
           "Text Font HELVETICA11\n\n"
           "New Text 0.050000, 1.500000\n"
           "\n"
           "Text Font HELVETICA11\n\n"
           "New Curve\n"
           "curve symbol diamond size 3\n"
           "curve type solid\n"
           "curve gray 0.8\n"
           "curve interpolation yhistogram\n\n"
           "New Points\n" +
           points +
           "\n"
           "X Label busy - x\n"
           "X Font Helvetica12BI\n"
           "X Maximum 1.04\n"
           "X Minimum 0\n"
           "X Interval 1\n"
           "Y Label Probability - P(X = x)\n"
           "Y Font Helvetica12BI\n"
           "Y Maximum 1.05\n"
           "Y Minimum 0.00\n"
           "Y Interval 0.1\n"
           "Y numberstyle floating 2\n\n";
  };
  // 5/13 = 0.384615384615384615..., 8/13 = 0.615384615384615384...
  EXPECT_EQ(readFile(dir.file("Exp1.sor.busy.pdf.splot")),
            plot("Probability Density Function (pdf)",
                 "0, 0.384615384615385\n1, 0.615384615384615\n"));
  // The cumulative points end at exactly 1, printed as "1".
  EXPECT_EQ(readFile(dir.file("Exp1.sor.busy.cdf.splot")),
            plot("Probability Distribution Function (CDF)", "0, 0.384615384615385\n1, 1\n"));

  // Nothing for the type-1 variable; container and iterator handed back.
  std::set<std::string> files;
  // Listing the directory proves that idle (type 1) got no plot files.
  for (const auto& entry : std::filesystem::directory_iterator(dir.slash())) {
    files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"results.txt", "results.csv", "Exp1.sor.busy.pdf.splot",
                                          "Exp1.sor.busy.cdf.splot"}));
  // The memory level counts containers and iterators handed out and not yet returned, so zero
  // means every one came back.
  EXPECT_EQ(level.outstanding, 0);
}

// The same example read from state-space files by the flat state level.
TEST(PerfCDBFlatTest, ThreeStateExampleFromFiles) {
  testsupport::TempDir dir;
  const std::string base = dir.file("Exp1");
  const auto write = [](const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
  };
  // Each row is a state followed by (target, rate) pairs and a closing 0. The rates have
  // kThreeStateVector as their steady state: state 1 sends 8/13 × 1.75 = 14/13 out and receives
  // 3/13 × 2 + 2/13 × 4 = 14/13.
  write(base + ".arm", "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 0\n");
  // Each state row gives every variable's pair with the second component first. Busy's 0.5 and 0.5
  // in state 1 sum to 1, as in threeStateVariables.
  write(base + ".var", "busy idle\n1 0.5 0.5 0 0\n2 0 0 1 0\n3 0 0 1 0\n");
  write(base + ".pvtype",
        "Version:1\nNumPV:2\nName:busy\nType:3\nNumTimes:0\nName:idle\nType:1\nNumTimes:0\n");
  FlatStateLevel level(base);
  pvtest::NamesOnlySolver solver(&level, "sor", dir.slash());
  const std::string resultsPath = dir.file("results.txt");
  FILE* results = std::fopen(resultsPath.c_str(), "w");
  // A null CSV file means no CSV block is written. The results text must still match the in-memory
  // fixture byte for byte.
  perfcdb(&level, &solver, kThreeStateVector, results, nullptr, 0, -1, -1.0, -1.0, 0, false,
          STEADY_STATE_REWARD, "", 0);
  std::fclose(results);
  EXPECT_EQ(readFile(resultsPath), kThreeStateResults);
  EXPECT_NE(readFile(dir.file("Exp1.sor.busy.pdf.splot"))
                .find("New Points\n0, 0.384615384615385\n1, 0.615384615384615\n\n"),
            std::string::npos);
}

// The flat level's rewards read in each of their stored forms (one-byte
// codes, two-byte codes, the pairs themselves) give the same means,
// variances and points, to the bit, as the same rewards through the generic
// traversal of another state level. State s has probability 2(s+1)/(n(n+1)).
TEST(PerfCDBFlatTest, EveryStoredFormGivesTheBitsOfTheGenericTraversal) {
  // The value counts pick the storage forms. "few" has 3 distinct pairs, so they fit one-byte
  // codes. "some" has 300 × 2 = 600, so it needs two-byte codes. "many" has 70000 distinct first
  // components, more than 65536 codes can hold, so its pairs are kept as they are.
  const int n = 70000;
  std::vector<pvtest::Variable> variables = {{"few", {}}, {"some", {}}, {"many", {}}};
  for (int s = 0; s < n; ++s) {
    variables[0].pairs.push_back({static_cast<double>(s % 3), 0.1});
    // The -0.0 makes the sign of zero pass through the %.17g text and the coding, where any change
    // would show in the bitwise comparison.
    variables[1].pairs.push_back({0.3 * (s % 300), s % 2 == 0 ? -0.0 : 0.7});
    variables[2].pairs.push_back({s * 0.001, 1.0 / (s % 7 + 1)});
  }
  testsupport::TempDir dir;
  const std::string base = dir.file("Exp1");
  std::string arm = "1 " + std::to_string(n) + "\n";
  std::string var = "few some many\n";
  char number[64];
  for (int s = 0; s < n; ++s) {
    // State numbers in the file are 1-based, and each state moves to the next at rate 1; the last
    // state wraps to the first.
    arm += std::to_string(s + 1) + " " + std::to_string((s + 1) % n + 1) + " 1 0\n";
    var += std::to_string(s + 1);
    for (const pvtest::Variable& v : variables) {
      // The file gives the second component first; 17 digits keep every bit.
      std::snprintf(number, sizeof number, " %.17g %.17g", v.pairs[s].second, v.pairs[s].first);
      var += number;
    }
    var += "\n";
  }
  testsupport::writeFile(base + ".arm", arm);
  testsupport::writeFile(base + ".var", var);
  std::vector<double> probabilities(n);
  // The probabilities sum to 1 because the sum of s+1 over all states is n(n+1)/2. Here n(n+1) =
  // 4900070000 is beyond int, so n is made a double before the product.
  for (int s = 0; s < n; ++s) probabilities[s] = 2.0 * (s + 1) / (static_cast<double>(n) * (n + 1));

  FlatStateLevel flat(base);
  ASSERT_EQ(flat.pv_values.size(), 3u);
  EXPECT_EQ(flat.pv_values[0].form(), VariableValues::Form::Bytes);
  EXPECT_EQ(flat.pv_values[1].form(), VariableValues::Form::Shorts);
  EXPECT_EQ(flat.pv_values[2].form(), VariableValues::Form::Pairs);
  // The memory level gets the same pairs directly, so its results come from the generic traversal.
  MemoryStateLevel memory(n, {}, variables);

  // Each level writes its plot files into its own subdirectory so the two runs cannot overwrite
  // each other. ALL_REWARDS is used because no type file was written. The summaries come back
  // through the final pointer argument.
  auto summaries = [&](BaseStateLevel* level, const std::string& name) {
    std::filesystem::create_directory(dir.file(name));
    pvtest::NamesOnlySolver solver(level, "sor", dir.file(name) + "/");
    std::vector<VariableSummary> out;
    FILE* results = std::tmpfile();
    perfcdb(level, &solver, probabilities.data(), results, nullptr, 0, -1, -1.0, -1.0, 0, false,
            ALL_REWARDS, "", 0, &out);
    std::fclose(results);
    return out;
  };
  const std::vector<VariableSummary> fromFlat = summaries(&flat, "flat");
  const std::vector<VariableSummary> fromMemory = summaries(&memory, "memory");
  ASSERT_EQ(fromFlat.size(), 3u);
  ASSERT_EQ(fromMemory.size(), 3u);
  // Compares the raw representation, so 0.0 against -0.0 or a difference in the last bit counts as
  // a mismatch, where == on doubles would pass.
  const auto bits = [](double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
  };
  for (std::size_t v = 0; v < 3; ++v) {
    EXPECT_EQ(bits(fromFlat[v].mean), bits(fromMemory[v].mean)) << fromFlat[v].name;
    EXPECT_EQ(bits(fromFlat[v].variance), bits(fromMemory[v].variance)) << fromFlat[v].name;
    ASSERT_EQ(fromFlat[v].points.size(), fromMemory[v].points.size()) << fromFlat[v].name;
    // Counts mismatched points instead of expecting each one, so a fault yields one failure per
    // variable rather than thousands.
    int wrong = 0;
    for (std::size_t k = 0; k < fromFlat[v].points.size(); ++k) {
      wrong += bits(fromFlat[v].points[k].first) != bits(fromMemory[v].points[k].first);
      wrong += bits(fromFlat[v].points[k].second) != bits(fromMemory[v].points[k].second);
    }
    EXPECT_EQ(wrong, 0) << fromFlat[v].name;
  }
}

// P(X > 0) = 8/13 in a file that is still named "cdf".
TEST_F(PerfCDBTest, ComplementaryPlotKeepsTheCdfName) {
  // In the complementary plot, P(X > 0) = 8/13 = 0.615384615384615 takes the first point, and the
  // title reads "(PDF)".
  run(true);
  const std::string text = readFile(dir.file("Exp1.sor.busy.cdf.splot"));
  EXPECT_NE(text.find("Graph Title Probability Distribution Function (PDF)\n"), std::string::npos);
  EXPECT_NE(text.find("New Points\n0, 0.615384615384615\n1, "), std::string::npos);
}

// The run ends with the fatal message for the results file, after the
// variable's lines already written there.
TEST_F(PerfCDBTest, UnwritablePlotFileEndsTheRun) {
  // The solver path is changed to a directory that does not exist, so opening the first plot file
  // fails.
  delete[] solver.solver_path;
  solver.solver_path = strDup("/nonexistent-pv-test-dir/");
  // catchRunEnd intercepts the end of the run, so the process keeps going and the stream, status
  // and message can be checked.
  const testsupport::RunEndOutcome outcome = testsupport::catchRunEnd([&] {
    perfcdb(&level, &solver, kThreeStateVector, results, nullptr, 0, -1, -1.0, -1.0, 0, false,
            STEADY_STATE_REWARD, "", 0);
  });
  ASSERT_TRUE(outcome.ended) << "the run went on without its plot file";
  EXPECT_EQ(outcome.stream, results);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.text, expected::kPlotFileEnd);
  EXPECT_EQ(outcome.where, "");
  // run() is not used here, so both files are closed by hand before the results are read.
  std::fclose(results);
  std::fclose(csv);
  const std::string text = readFile(resultsPath);
  // The first 80 characters are the 78 asterisks, the newline and the "P" of "Performance
  // variable".
  EXPECT_EQ(text.substr(0, 80), kSeparator + "\nP");
  const std::string ending = "              (cdf)  :  Exp1.sor.busy.cdf.splot\n";
  ASSERT_GE(text.size(), ending.size());
  // The intercepted message does not land in the file, so the file ends with the cdf name line
  // written before the failed open.
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

// Returns the variable names of the results text in report order. rfind with position 0 tests only
// for the key as a prefix.
std::vector<std::string> reportedNames(const std::string& resultsText) {
  std::vector<std::string> names;
  const std::string key = "Performance variable :  ";
  for (const std::string& line : lines(resultsText)) {
    if (line.rfind(key, 0) == 0) names.push_back(line.substr(key.size()));
  }
  return names;
}

// Types 3 and 4 ignore the time; another type needs a start time equal to
// the requested one to the last bit. "w" has no entry in the type table.
TEST(PerfCDBSelectionTest, RewardTypeAndStartTimeChooseTheVariables) {
  // twoPlus is the next double above 2.0, so "t" (start 2.0) and "u" (start twoPlus) can be told
  // apart only by exact equality.
  const double two = 2.0;
  const double twoPlus = std::nextafter(2.0, 3.0);
  struct Case {
    int rewardType;
    double startTime;
    std::vector<std::string> names;
    const char* timeLine;  // null: none expected
  };
  // The time line appears here only for positive start times: 0.0 prints none, while 1e-11 prints
  // one, rounded by %f to 0.000000. Only type 4 reports "w", and types 3 and 8 and start 3.0
  // (which is only a stop time) choose nothing among the time-bound ones.
  const Case cases[] = {
      {3, -1.0, {"a"}, nullptr},
      {4, -1.0, {"a", "t", "u", "w"}, nullptr},
      {4, 0.0, {"a", "t", "u", "w"}, nullptr},
      {4, 1e-11, {"a", "t", "u", "w"}, "Time                 :  0.000000"},
      {7, two, {"t"}, "Time                 :  2.000000"},
      {7, twoPlus, {"u"}, "Time                 :  2.000000"},
      {7, 5.0, {"t"}, "Time                 :  5.000000"},
      {7, 3.0, {}, nullptr},
      {8, two, {}, nullptr},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const PVPair zero = {0, 0};
    const PVPair one = {1, 0};
    MemoryStateLevel level(2, {},
                           {{"a", {zero, one}}, {"t", {zero, one}}, {"u", {one, zero}},
                            {"w", {one, one}}});
    // Types are given for a, t and u only, so "w" lies outside the table.
    level.types = {3, 7, 7};
    // Variable 1 ("t") gets start times 2.0 and 5.0 with stops 3.0 and 6.0. Variable 2 ("u") gets
    // the single start twoPlus.
    level.setTimePoints(1, 2, new double[2]{two, 5.0}, new double[2]{3.0, 6.0});
    level.setTimePoints(2, 1, new double[1]{twoPlus}, new double[1]{3.0});
    pvtest::NamesOnlySolver solver(&level, "sor", dir.slash());
    const std::string resultsPath = dir.file("results.txt");
    FILE* results = std::fopen(resultsPath.c_str(), "w");
    const double vector[] = {0.5, 0.5};
    perfcdb(&level, &solver, vector, results, nullptr, 0, -1, c.startTime, -1.0, 0, false,
            static_cast<RewardType>(c.rewardType), "", 0);
    std::fclose(results);

    const std::string text = readFile(resultsPath);
    const std::string where = "type " + std::to_string(c.rewardType) + ", start " +
                              std::to_string(c.startTime);
    EXPECT_EQ(reportedNames(text), c.names) << where;
    if (c.timeLine != nullptr) {
      EXPECT_NE(text.find(std::string(c.timeLine) + "\n"), std::string::npos) << where;
    } else {
      EXPECT_EQ(text.find("Time "), std::string::npos) << where;
    }
    // Every case must hand back what the level lent out, even when no variable is chosen.
    EXPECT_EQ(level.outstanding, 0);
  }
}

// The time-bound solvers put their times into the names; the printed names
// carry no directory, the files lie in the solver directory.
TEST(PerfCDBNamesTest, PlotFileNamesBySolver) {
  // trs and ats add the start time and ars adds start and stop, each with three decimals. "arsx"
  // adds neither, so only the exact name "ars" counts. The long case shows each number printed
  // whole.
  struct Case {
    const char* solverName;
    double start;
    double stop;
    const char* stem;
  };
  const Case cases[] = {
      {"sor", 2.0, 10.0, "Exp1.sor.busy."},
      {"jacobi", 2.0, 10.0, "Exp1.jacobi.busy."},
      {"trs", 2.0, 10.0, "Exp1.trs.busy.2.000."},
      {"ats", 2.0, 10.0, "Exp1.ats.busy.2.000."},
      {"ars", 2.0, 10.0, "Exp1.ars.busy.2.000.10.000."},
      // Longer than nine characters: the whole text, nothing overflows.
      {"ars", 123456.5, -12345.25, "Exp1.ars.busy.123456.500.-12345.250."},
      {"arsx", 2.0, 10.0, "Exp1.arsx.busy."},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    MemoryStateLevel level(2, {}, {{"busy", {{0, 0}, {1, 0}}}});
    pvtest::NamesOnlySolver solver(&level, c.solverName, dir.slash());
    const std::string resultsPath = dir.file("results.txt");
    FILE* results = std::fopen(resultsPath.c_str(), "w");
    const double vector[] = {0.5, 0.5};
    perfcdb(&level, &solver, vector, results, nullptr, 0, -1, c.start, c.stop, 0, false,
            ALL_REWARDS, "", 0);
    std::fclose(results);

    const std::string stem = c.stem;
    const std::string text = readFile(resultsPath);
    // The printed names have no directory part, while the files themselves lie in the solver
    // directory.
    EXPECT_NE(text.find("Plot files    (pdf)  :  " + stem + "pdf.splot\n" +
                        "              (cdf)  :  " + stem + "cdf.splot\n"),
              std::string::npos)
        << c.solverName;
    EXPECT_TRUE(std::filesystem::exists(dir.file(stem + "pdf.splot"))) << c.solverName;
    EXPECT_TRUE(std::filesystem::exists(dir.file(stem + "cdf.splot"))) << c.solverName;
  }
}

// Discovery goes variable by variable. "p" finds state 1 (second component 2) and state 3; "q"
// adds state 0, since state 1 is already listed. That gives 1, 3, 0. The nonzero second component
// sets anySecond, and marked flags each listed state.
TEST(FindNonzeroRewardsTest, StatesInOrderOfDiscovery) {
  MemoryStateLevel level(4, {}, {{"p", {{0, 0}, {0, 2}, {0, 0}, {1, 0}}},
                             {"q", {{3, 0}, {1, 0}, {0, 0}, {0, 0}}}});
  int count = -1;
  int* states = nullptr;
  bool anySecond = false;
  bool* marked = nullptr;
  FindNonzeroRewards(&level, count, states, anySecond, marked);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<int>(states, states + 3), (std::vector<int>{1, 3, 0}));
  EXPECT_TRUE(anySecond);
  EXPECT_EQ(std::vector<bool>(marked, marked + 4), (std::vector<bool>{true, true, false, true}));
  delete[] states;
  delete[] marked;

  // The shorter call finds the negative reward -1 in state 2, which counts as nonzero.
  MemoryStateLevel firstOnly(3, {}, {{"p", {{0, 0}, {0, 0}, {-1, 0}}}});
  FindNonzeroRewards(&firstOnly, count, states);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(states[0], 2);
  delete[] states;
  EXPECT_EQ(level.outstanding + firstOnly.outstanding, 0);
}

}  // namespace
