// The messages of the solvers that the tests compare, written out here as
// the user must see them, letter for letter. They are never taken from the
// program's own code: a message changed there must fail the tests.
// Texts that name a test's own files or values stay with their test.
#pragma once

namespace expected {

// Loading a state space.
inline constexpr const char* kArmCorrupt =
    "Error reading state space file (.arm file) possibly due to corruption.\n";
inline constexpr const char* kVarCorrupt =
    "Error reading performance variable file (.var file) possibly due to corruption.\n";
inline constexpr const char* kMissingRow = "There is a missing row in the matrix.\n";
// The note of a run on the three-state fixtures, whose "queue" is of type 1.
inline constexpr const char* kQueueNotEvaluated = "Not evaluated (type code other than 3): queue\n";
inline constexpr const char* kOneState =
    "Corrupt state space file or state space has only one state.\n";
inline constexpr const char* kDeterministic =
    "Cannot use this solver since deterministic activities exist\n"
    "in the model. Only deterministic steady state solver can be used.\n";
inline constexpr const char* kNoStateSpaceName = "ERROR: no FlatStateLevel file provided.\n";
inline constexpr const char* kMemoryRequirement =
    "The solver's memory requirement is more than the available RAM.\n"
    "Either reduce the size of the state space or install more RAM.\n";
// The ends of the distributed reader's refusals, after the file's path.
inline constexpr const char* kArmRecordSplit =
    "has a row record that continues on the next line.\n";
inline constexpr const char* kVarRecordSplit = "has a record that continues on the next line.\n";

// Access to the matrix that the block storage cannot serve.
inline constexpr const char* kBlockNotComputed =
    "There has been an access to a block for which the optimized data structure has not been "
    "computed.\n";
inline constexpr const char* kLineAccessAfterBlocks =
    "Line access is not available after the block storage has been built.\n";

// Chains the iterative solvers refuse.
inline constexpr const char* kAbsorbing =
    "ERROR: Iterative steady state solver does not support Markov chains with absorbing "
    "states.\n";
inline constexpr const char* kTwoClassesOfTwoStates =
    "ERROR: Iterative steady state solver does not support Markov chains with more than one "
    "closed class: this chain has 2 closed classes, of 2 and 2 states.\n";

// The usage text of tarvex-iss.
inline constexpr const char* kUsage =
    "Options:\n"
    "-P <project name>\n"
    "-S <study name>\n"
    "-E <experiment name>\n"
    "-G <SSG path>: must end with a slash\n"
    "-s <solver path>: must end with a slash\n"
    "[-d <debug filename>]\n"
    "[-o <output filename>]\n"
    "[-v <verbosity level>]\n"
    "[-K <comment filename>]\n"
    "[-O <state probability filename>]\n"
    "[-a <# of decimal precision>] [-w <omega>] [-m <max # of iterations> [-c]\n";
// Its first two lines, where a solver's own options follow.
// After every usage text of tarvex-iss: the options it leaves out are in the help.
// After the refusal of an absorbing or reducible chain, on standard error.
inline constexpr const char* kLongRunHint =
    "tarvex-iss: hint: -i computes the long-run distribution from the initial state instead: "
    "the probability of ending in each closed class times that class's steady state\n";
inline constexpr const char* kHelpHint =
    "Run 'tarvex-iss --help' for a description of every option.\n";
inline constexpr const char* kUsageStart = "Options:\n-P <project name>\n";

// Runs ended by a fatal error: the message and the termination line.
inline constexpr const char* kFatalEnd = "\nfatal_error: program is being terminated\n";
inline constexpr const char* kPlotFileEnd =
    "plot_pdf: cannot open plot file\nfatal_error: program is being terminated\n";
inline constexpr const char* kOutputFileEnd =
    "can't open output file\nfatal_error: program is being terminated\n";
inline constexpr const char* kCsvFileEnd =
    "can't open csv file\nfatal_error: program is being terminated\n";
inline constexpr const char* kDebugFileEnd =
    "can't open debug file\nfatal_error: program is being terminated\n";
inline constexpr const char* kOccupancyFileEnd =
    "can't open state occupancy file\nfatal_error: program is being terminated\n";

// Poisson weights that cannot be computed.
inline constexpr const char* kPoissonParameterEnd =
    "\nfinder: poisson paramer less than or equal to 0\n"
    "\nfatal_error: program is being terminated\n";
inline constexpr const char* kPoissonUnderflowEnd =
    "\npois_pts: possible underflow\n"
    "\nfatal_error: program is being terminated\n";
inline constexpr const char* kPoissonErrorBoundEnd =
    "\npois_pts: error bound less than 0 or not a number\n"
    "\nfatal_error: program is being terminated\n";
inline constexpr const char* kPoissonRightPointEnd =
    "\npois_pts: right truncation point too large\n"
    "\nfatal_error: program is being terminated\n";
inline constexpr const char* kPoissonOutOfMemoryEnd =
    "\npois_pts: out of memory\n"
    "\nfatal_error: program is being terminated\n";

}  // namespace expected
