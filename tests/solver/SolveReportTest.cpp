// The texts both solver programs write around a solve: the report of each
// outcome, and the state-occupancy lines of a part of the vector.
#include "solver/SolveReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/Files.h"
#include "support/TempDir.h"

namespace {

std::string reportText(const SolveSummary& summary) {
  testsupport::TempDir dir;
  const std::string path = dir.file("results.txt");
  FILE* file = std::fopen(path.c_str(), "w");
  writeSolveReport(file, summary);
  // Closing the file before reading it back flushes whatever writeSolveReport left in the stdio
  // buffer, so the text read is complete.
  std::fclose(file);
  return testsupport::readFile(path);
}

TEST(SolveReportTest, EachOutcomeHasItsLine) {
  struct Case {
    IterationOutcome outcome;
    bool residual;
    const char* outcome_line;
    const char* last_line;
  };
  // The three outcomes each get their own wording, and the residual flag only relabels the last
  // line: the same measure 2.5e-10 is shown as "Relative residual" instead of "Maximum
  // difference".
  const Case cases[] = {
      {IterationOutcome::Converged, false, "Solution converged in 41 iterations.\n",
       "Maximum difference: 2.500000e-10\n\n"},
      {IterationOutcome::IterationLimit, false, "Solution did not converge in 41 iterations.\n",
       "Maximum difference: 2.500000e-10\n\n"},
      {IterationOutcome::Divergent, false, "Solution is divergent in 41 iterations.\n",
       "Maximum difference: 2.500000e-10\n\n"},
      // A Krylov method reports its relative residual instead.
      {IterationOutcome::Converged, true, "Solution converged in 41 iterations.\n",
       "Relative residual: 2.500000e-10\n\n"},
  };
  // Every case fills the summary with the same numbers, so the outcome and residual fields alone
  // account for the differences in the expected text.
  for (const Case& c : cases) {
    SolveSummary summary;
    summary.user_time = 1.5;
    summary.system_time = 0.25;
    summary.states = 9;
    summary.nonzero = 25;
    summary.iterations = 41;
    summary.outcome = c.outcome;
    summary.residual = c.residual;
    summary.last_measure = 2.5e-10;
    // The computation time is the user time plus the system time: 1.5 + 0.25 = 1.75, printed with
    // six decimals, and the report ends with a blank line after the last measure.
    EXPECT_EQ(reportText(summary), std::string("Computation Time (seconds): 1.750000\n"
                                               "User Time (seconds): 1.500000\n"
                                               "System Time (seconds): 0.250000\n"
                                               "Number of states in process: 9\n"
                                               "Number of non-zero elements: 25\n") +
                                       c.outcome_line + c.last_line)
        << c.outcome_line << c.last_line;
  }
}

// The distributed solver writes the vector in pieces; each piece keeps the
// numbers of its states.
TEST(SolveReportTest, OccupancyLinesAreNumberedFromTheirFirstState) {
  testsupport::TempDir dir;
  const std::string path = dir.file("occupancy.txt");
  FILE* file = std::fopen(path.c_str(), "w");
  const double head[] = {0.5, 0.25};
  const double tail[] = {0.125, 0.0625, 0.0625};
  // The header takes the state count of the whole vector (5), not of one piece.
  writeOccupancyHeader(file, 5);
  writeOccupancyLines(file, 0, head, 2);
  // The second piece starts at state 2, so its three values are numbered 2, 3 and 4 and not 0 to
  // 2, continuing where the first piece stopped.
  writeOccupancyLines(file, 2, tail, 3);
  std::fclose(file);
  EXPECT_EQ(testsupport::readFile(path),
            "## State Occupancy Probability Vector\n"
            "Output is in (state number, state probability) pairs\n"
            "Number of States: 5\n"
            "0, 0.500000\n"
            "1, 0.250000\n"
            "2, 0.125000\n"
            "3, 0.062500\n"
            "4, 0.062500\n");
}

}  // namespace
