/*
 * Maps each LoadFailure to its message text and output stream, then wraps that into a RunEnd with
 * exit status 1, which failLoad throws. openFailureLine builds the reason line for a failed open.
 * require_plausible_allocation refuses a size implied by a file header before any allocation is
 * attempted.
 */
#include "statespace/LoadFailure.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// Pairs a message with its stream; loadFailureEnd picks how to attach `where` by comparing this
// stream with stderr.
struct Message {
  FILE* stream;
  std::string text;
};

// Only ArmNotOpened, NotRegularFile and the two split-record cases splice `path` into the text, so
// an empty path matters only there.
Message messageOf(LoadFailure failure, const std::string& path) {
  switch (failure) {
    case LoadFailure::DeterministicModel:
      return {stdout,
              "Cannot use this solver since deterministic activities exist\n"
              "in the model. Only deterministic steady state solver can be used.\n"};
    case LoadFailure::ArmNotOpened:
      return {stdout, "Error reading file " + path + ".\n"};
    case LoadFailure::OneState:
      return {stderr, "Corrupt state space file or state space has only one state.\n"};
    case LoadFailure::ArmCorrupt:
      return {stderr, "Error reading state space file (.arm file) possibly due to corruption.\n"};
    case LoadFailure::MissingRow:
      return {stdout, "There is a missing row in the matrix.\n"};
    case LoadFailure::VarCorrupt:
      return {stderr,
              "Error reading performance variable file (.var file) possibly due to "
              "corruption.\n"};
    case LoadFailure::NotRegularFile:
      return {stderr, "ERROR: " + path + " is not a regular file.\n"};
    case LoadFailure::ArmRecordSplit:
      return {stderr, "The state space file " + path +
                          " has a row record that continues on the next line.\n"
                          "tarvex-iss-mpi splits the file between processes at line ends and "
                          "needs every line to start with a row record.\n"};
    case LoadFailure::VarRecordSplit:
      return {stderr, "The performance variable file " + path +
                          " has a record that continues on the next line.\n"
                          "tarvex-iss-mpi splits the file between processes at line ends and "
                          "needs every line to start with a record.\n"};
  }
  // Reached only for a value outside the enumerators, such as a cast integer; it yields an empty
  // message on standard error.
  return {stderr, ""};
}

}  // namespace

std::string openFailureLine(const std::string& path, int error) {
  // An error of 0 skips strerror and says the path is no regular file; otherwise the system's text
  // for the errno follows the path.
  return "  cannot open " + path + ": " +
         (error != 0 ? std::string(std::strerror(error)) : std::string("not a regular file")) + "\n";
}

RunEnd loadFailureEnd(LoadFailure failure, const std::string& path, const std::string& where) {
  Message message = messageOf(failure, path);
  // On standard error the position line simply follows the message; a
  // message on standard output carries it as the detail for standard error.
  if (message.stream == stderr) return RunEnd(stderr, message.text + where, 1);
  return RunEnd(message.stream, std::move(message.text), 1, where);
}

void failLoad(LoadFailure failure, const std::string& path, const std::string& where) {
  throw loadFailureEnd(failure, path, where);
}

void require_plausible_allocation(double bytes) {
  // sysconf gives -1 when a value is unknown, which the next line treats as no limit.
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return;  // unknown: let the allocation decide
  // The product is formed in double so it cannot overflow long: 4,194,304 pages of 4096 bytes give
  // 16 GiB. Only sizes above all physical memory are refused.
  if (bytes > static_cast<double>(pages) * static_cast<double>(page_size)) throw std::bad_alloc();
}
