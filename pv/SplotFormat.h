// The words of a plot file (".splot"), as the solvers write them and the
// chart program reads them back: the graph titles that tell the kind of
// plot, and the key words that begin its lines, in the order of the file.
#pragma once

namespace splot {

inline constexpr char kProbabilityTitle[] = "Probability Density Function (pdf)";
inline constexpr char kCumulativeTitle[] = "Probability Distribution Function (CDF)";
inline constexpr char kComplementaryTitle[] = "Probability Distribution Function (PDF)";

// A line that begins with this is a comment.
inline constexpr char kComment = ';';

inline constexpr char kNewGraph[] = "New Graph";
inline constexpr char kSize[] = "Size";
inline constexpr char kGraphFont[] = "Graph Font";
inline constexpr char kGraphTitle[] = "Graph Title";
inline constexpr char kNewText[] = "New Text";
inline constexpr char kVariableName[] = "Variable name:";
inline constexpr char kTime[] = "Time:";
inline constexpr char kMean[] = "Mean:";
inline constexpr char kVariance[] = "Variance:";
inline constexpr char kTextFont[] = "Text Font";
inline constexpr char kProjectName[] = "Project name:";
inline constexpr char kStudyName[] = "Study name:";
inline constexpr char kExperimentName[] = "Experiment name:";
inline constexpr char kNewCurve[] = "New Curve";
inline constexpr char kCurve[] = "curve";
inline constexpr char kNewPoints[] = "New Points";
inline constexpr char kXLabel[] = "X Label";
inline constexpr char kXFont[] = "X Font";
inline constexpr char kXMaximum[] = "X Maximum";
inline constexpr char kXMinimum[] = "X Minimum";
inline constexpr char kXInterval[] = "X Interval";
inline constexpr char kYLabel[] = "Y Label";
inline constexpr char kYFont[] = "Y Font";
inline constexpr char kYMaximum[] = "Y Maximum";
inline constexpr char kYMinimum[] = "Y Minimum";
inline constexpr char kYInterval[] = "Y Interval";
inline constexpr char kYNumberStyle[] = "Y numberstyle";
// The number style's word before the count of decimals.
inline constexpr char kFloating[] = "floating";

}  // namespace splot
