/*
 * Runs the shared command-line check on every rank with this program's name, usage, help and
 * version text and its own letter M, then adds one check of its own that refuses an empty -M
 * value. Rank 0 writes its messages to stderr. Every other rank writes into an in-memory stream
 * that is thrown away, so each message appears once while every rank still reaches the same
 * decision. A RunEnd thrown by either check is caught, the stream is closed and freed, and only
 * then is the job ended on all ranks.
 */
#include "mpi/MpiCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "mpi/MpiSteadyStateSolver.h"
#include "mpi/RunEndOnAllRanks.h"
#include "runctl/CommandLineCheck.h"
#include "base/OptionScan.h"
#include "base/RunEnd.h"
#include "solver/LongRunReport.h"

namespace {

constexpr const char* kProgram = "tarvex-iss-mpi";

// Only the first part of the help; mpiSyntax appends the long-run lines and kHelpOutput after it,
// in that order.
constexpr const char* kHelp =
    "Usage: mpirun -n <processes> tarvex-iss-mpi -P <project> -S <study> -E <experiment>\n"
    "         -G <ssg dir>/ -s <solver dir>/ [options] [-- <PETSc options>]\n"
    "Computes the steady-state vector of a Markov chain stored as flat files over\n"
    "several processes and evaluates its reward variables; rank 0 writes the same\n"
    "files as tarvex-iss. Values are separate words, except for -v.\n"
    "\n"
    "Required: -P, -S, -E, -G, -s as for tarvex-iss.\n"
    "Iteration:\n"
    "  -M <method>       jacobi, gs (default: Gauss-Seidel/SOR within each process),\n"
    "                    gmres or bicgstab\n"
    "  -j                jacobi, when -M is not given\n"
    "  -a <digits>       accuracy 10^-digits, a whole number of at least 1 (default 9)\n"
    "  -w <weight>       relaxation weight of jacobi and gs, a finite number above 0\n"
    "                    (default 1)\n"
    "  -m <count>        maximum number of iterations (default 300000)\n";

// After the -i lines, which tarvex-iss's help shares.
constexpr const char* kHelpOutput =
    "Output:\n"
    "  -o <file>, -O <file>, -V <file>, -d <file>, -x <file>, -c, -K <file>, -v[N],\n"
    "  -D <value>        as for tarvex-iss (see tarvex-iss --help); the -x record names\n"
    "                    this program, and for gmres and bicgstab its max_difference is\n"
    "                    null (they make no sweeps)\n"
    "Other:\n"
    "  -h, --help        this text\n"
    "  --version         the program's name and version\n"
    "  -- <words>        everything after it goes to PETSc's options database\n"
    "\n"
    "Exit status: 0 when the run ends (also without convergence: see the results),\n"
    "1 when the command line, the input or the chain is refused, or an output file\n"
    "cannot be written.\n";

// "M:" declares -M as a letter that takes a value, so the shared check neither warns about it as
// unknown nor takes its value for a separate word.
ProgramSyntax mpiSyntax() {
  return {kProgram, "M:", MpiSteadyStateSolver::fullUsageText(),
          std::string(kHelp) + kLongRunHelp + kHelpOutput,
          CommandLineCheck::versionText(kProgram)};
}

// An empty method name would quietly become the default method.
void refuseEmptyMethod(int argc, char** argv) {
  bool empty = false;
  // Every -M is seen and the last one decides: "-M '' -M gs" first sets empty, then clears it, and
  // is accepted.
  scanOptions(argc, argv, "M:", [&empty](int letter, const char* value) {
    if (letter == 'M') empty = *value == '\0';
    return true;
  });
  if (!empty) return;
  throw RunEnd(stderr,
               std::string(kProgram) + ": option -M '': the method name is empty\n" +
                   MpiSteadyStateSolver::fullUsageText() + CommandLineCheck::helpHint(kProgram),
               1);
}

}  // namespace

std::unique_ptr<CommandLineCheck> checkMpiCommandLine(int argc, char** argv, int rank) {
  // The other ranks' warnings and notes would repeat rank 0's.
  char* discarded_text = nullptr;
  std::size_t discarded_size = 0;
  FILE* messages = rank == 0 ? stderr : open_memstream(&discarded_text, &discarded_size);
  std::unique_ptr<CommandLineCheck> check;
  std::optional<RunEnd> end;
  try {
    // If open_memstream failed, this rank falls back to stderr, so its messages may then repeat
    // rank 0's.
    check = std::make_unique<CommandLineCheck>(argc, argv, messages != nullptr ? messages : stderr,
                                               mpiSyntax());
    refuseEmptyMethod(argc, argv);
  } catch (const RunEnd& thrown) {
    end = thrown;
  }
  // The memory stream's buffer pointer is only final after fclose, so the buffer is freed after
  // the close and never before.
  if (messages != stderr && messages != nullptr) std::fclose(messages);
  std::free(discarded_text);
  // The job ends only after the stream is closed and its buffer freed, so nothing opened here is
  // left behind.
  if (end) endJobWithRunEnd(*end);
  return check;
}
