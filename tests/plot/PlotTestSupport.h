// Handmade plot files for the tests of tarvex-plot.
#pragma once

#include <string>
#include <vector>

#include "plot/PlotFile.h"

namespace plottest {

// A complete plot file, line by line, as the solver writes it, for a reward
// of 0, 1 and 2 in the three states of the chain with steady state 8/13,
// 3/13, 2/13: mean 7/13 (0.538462), variance 94/169 (0.556213). `points` are
// the lines of the "New Points" block, by default the cumulative points
// (0, 8/13), (1, 11/13), (2, 1), on lines 34 to 36 of the file.
std::vector<std::string> threeStateLines(
    const std::string& title = "Probability Distribution Function (CDF)",
    const std::vector<std::string>& points = {"0, 0.615384615384615", "1, 0.846153846153846",
                                              "2, 1"});

// The lines joined, each ended by a newline, then the closing empty line.
std::string joined(const std::vector<std::string>& lines);

inline const std::string kCumulativeTitle = "Probability Distribution Function (CDF)";
inline const std::string kComplementaryTitle = "Probability Distribution Function (PDF)";
inline const std::string kProbabilityTitle = "Probability Density Function (pdf)";

// The probability points of the same chain: (0, 8/13), (1, 3/13), (2, 2/13).
inline const std::vector<std::string> kProbabilityPoints = {
    "0, 0.615384615384615", "1, 0.230769230769231", "2, 0.153846153846154"};
// Its complementary points: (0, 5/13), (1, 2/13), (2, 0).
inline const std::vector<std::string> kComplementaryPoints = {
    "0, 0.384615384615385", "1, 0.153846153846154", "2, 0"};

// Parses `text`, failing the current test with the message when it does not parse.
PlotFile parsed(const std::string& text);

}  // namespace plottest
