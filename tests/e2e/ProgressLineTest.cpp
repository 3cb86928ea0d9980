// The status line of the real program on a pseudo-terminal: a line for
// every phase with what the phase has done, a narrow terminal whose rows it
// never overflows, results on the same terminal that it never garbles, its
// absence when standard error is a file, and its end when a signal ends the
// run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProcessRunner.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TerminalDrawings.h"

namespace {

using testsupport::ProgramResult;
using testsupport::terminalDrawings;
using Words = std::vector<std::string>;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A size in kB as the line writes it.
std::string kilobytes(long long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f kB", static_cast<double>(bytes) / 1000);
  return text;
}

long long fileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class ProgressLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(work.file("ssg"));
    std::filesystem::create_directory(work.file("solver"));
    for (const char* suffix : {".arm", ".var", ".pvtype"}) {
      std::filesystem::copy_file(kFixtures + "three" + suffix, work.file("ssg/three") + suffix);
    }
    // Two states, rates 1 and 2: Jacobi swaps the halves of the vector for
    // ever, so the run iterates until it is stopped.
    testsupport::writeFile(work.file("ssg/two.arm"), "1 2\n1 2 1.0 0\n2 1 2.0 0\n");
    testsupport::writeFile(work.file("ssg/two.var"), "up\n1 1 0\n2 0 0\n");
    testsupport::writeFile(work.file("ssg/two.pvtype"),
                           "Version:1\nNumPV:1\nName:up\nType:3\nNumTimes:0\n");
  }

  static Words required(const std::string& experiment = "three") {
    return {"-P", "Proj", "-S", "Study", "-E", experiment, "-G", "ssg/", "-s", "solver/"};
  }

  testsupport::Process onTerminal(const Words& args) const {
    testsupport::Process process;
    process.argv = {TARVEX_ISS_PATH};
    process.argv.insert(process.argv.end(), args.begin(), args.end());
    process.cwd = work.path();
    process.err_on_terminal = true;
    return process;
  }

  Words plus(Words a, const Words& b) const {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  testsupport::TempDir work;
};

TEST_F(ProgressLineTest, EveryPhaseSaysWhatItHasDone) {
  const ProgramResult r =
      testsupport::runProcess(onTerminal(plus(required(), {"-o", "results.txt"})));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> drawn = terminalDrawings(r.err);
  auto drawnWith = [&](const std::string& piece) {
    for (const std::string& d : drawn) {
      if (contains(d, piece)) return true;
    }
    return false;
  };
  // Loading reads the .arm and .var files; the switch reads the .arm again.
  const long long arm = fileSize(work.file("ssg/three.arm"));
  const long long var = fileSize(work.file("ssg/three.var"));
  const std::string expected[] = {
      "tarvex-iss: loading the state space: 0.0 of " + kilobytes(arm + var) + " (0%)",
      "tarvex-iss: switching the storage to columns: 0.0 of " + kilobytes(arm) + " (0%)",
      "tarvex-iss: checking the chain, ",
      "tarvex-iss: iterating: sweep 1, max difference 8.10e-01 (target 1e-09), ",
      // One of the fixture's two variables has type code 3.
      "tarvex-iss: evaluating the reward variables: variable 1 of 1, ",
  };
  for (const std::string& piece : expected) EXPECT_TRUE(drawnWith(piece)) << piece << "\n" << r.err;
  // Erased at the end: the last thing the terminal receives.
  const std::string erase = "\r\033[K";
  ASSERT_GE(r.err.size(), erase.size());
  EXPECT_EQ(r.err.substr(r.err.size() - erase.size()), erase);
  // The note on the skipped variable stands on its own line.
  EXPECT_TRUE(contains(r.err, erase + "Not evaluated (type code other than 3): queue\r\n"))
      << r.err;
}

// A ring of 100000 states (four megabytes) takes the sanitized build about
// a second to load: the line keeps moving through it although the loader
// never reports, and counts the bytes of the two files' total. The run is
// ended once loading is over.
TEST_F(ProgressLineTest, TheTimeAndTheBytesMoveThroughALongLoad) {
  const int n = 100000;
  std::string arm = "1 " + std::to_string(n) + "\n";
  std::string var = "a\n";
  for (int i = 1; i <= n; ++i) {
    arm += std::to_string(i) + " " + std::to_string(i % n + 1) + " 1.5 " +
           std::to_string((i + n - 2) % n + 1) + " 0.5 0\n";
    var += std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
  }
  testsupport::writeFile(work.file("ssg/ring.arm"), arm);
  testsupport::writeFile(work.file("ssg/ring.var"), var);
  testsupport::writeFile(work.file("ssg/ring.pvtype"),
                         "Version:1\nNumPV:1\nName:a\nType:3\nNumTimes:0\n");
  testsupport::Process process = onTerminal(plus(required("ring"), {"-o", "results.txt"}));
  process.terminal_columns = 200;
  process.signal_after = "tarvex-iss: checking the chain";
  process.signal = SIGTERM;
  const ProgramResult r = testsupport::runProcess(process);

  const std::string loading = "tarvex-iss: loading the state space: ";
  char total[32];
  std::snprintf(total, sizeof total, " of %.1f MB (",
                static_cast<double>(arm.size() + var.size()) / 1e6);
  std::set<std::string> times;
  std::vector<double> read;
  double loaded_after = -1;  // the elapsed time of the first drawing after loading
  for (const std::string& d : terminalDrawings(r.err)) {
    const std::string time = d.substr(d.rfind(", ") + 2);
    if (d.rfind(loading, 0) != 0) {
      if (loaded_after < 0 && !times.empty()) loaded_after = std::stod(time);
      continue;
    }
    times.insert(time);
    if (contains(d, total)) read.push_back(std::stod(d.substr(loading.size())));
  }
  ASSERT_GE(loaded_after, 0) << r.err;
  // At least twice a second: one drawing at the start, then two a second.
  EXPECT_GE(times.size(), static_cast<std::size_t>(2 * loaded_after)) << r.err;
  ASSERT_FALSE(read.empty()) << r.err;
  EXPECT_TRUE(std::is_sorted(read.begin(), read.end())) << r.err;
}

TEST_F(ProgressLineTest, ANarrowTerminalGetsRowsThatNeverWrap) {
  testsupport::Process process = onTerminal(plus(required(), {"-o", "results.txt"}));
  process.terminal_columns = 40;
  const ProgramResult r = testsupport::runProcess(process);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> drawn = terminalDrawings(r.err);
  EXPECT_GE(drawn.size(), 5u);
  for (const std::string& d : drawn) EXPECT_LE(d.size(), 39u) << d;
}

// Standard output on the same terminal: the results are written only while
// the line is erased, so a drawing is always followed by the next drawing
// or by the erase, never by other text.
TEST_F(ProgressLineTest, ResultsOnTheSameTerminalAreNeverGarbled) {
  testsupport::Process process = onTerminal(plus(required(), {"-v1"}));
  process.out_on_terminal = true;
  const ProgramResult r = testsupport::runProcess(process);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(contains(r.err, "Mean")) << r.err;
  // A drawing has text; the erase ("\r\033[K" alone) may be followed by
  // anything.
  const std::regex drawing("\r[^\r\n\033]+\033\\[K");
  std::size_t drawings_seen = 0;
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), drawing);
       it != std::sregex_iterator(); ++it) {
    ++drawings_seen;
    const std::size_t next = static_cast<std::size_t>(it->position() + it->length());
    EXPECT_TRUE(next == r.err.size() || r.err[next] == '\r')
        << "text after the line: " << r.err.substr(next, 40);
  }
  EXPECT_GE(drawings_seen, 5u);
}

TEST_F(ProgressLineTest, AbsentWhenStandardErrorIsAFile) {
  // Long enough (about a second in a sanitized build) for the line's own
  // clock to have drawn it several times, were it shown.
  const ProgramResult r = testsupport::runProgram(
      work.path(), plus(required("two"), {"-j", "-m", "25000", "-o", "results.txt"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(contains(r.err, "\r")) << r.err;
  EXPECT_FALSE(contains(r.err, "\033")) << r.err;
  EXPECT_FALSE(contains(r.err, "iterating")) << r.err;
  EXPECT_TRUE(contains(r.err, "did not converge after 25000 iterations")) << r.err;
}

TEST_F(ProgressLineTest, ASignalEndsTheLineWithInterrupted) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    testsupport::Process process =
        onTerminal(plus(required("two"), {"-j", "-m", "2000000000", "-o", "results.txt"}));
    process.terminal_columns = 60;
    process.signal_after = "iterating: sweep";
    process.signal = sig;
    const ProgramResult r = testsupport::runProcess(process);
    EXPECT_EQ(r.end_signal, sig);
    // The last row: the line as it was, cut to leave room for the word, and
    // a newline (the terminal turns it into a carriage return and a newline).
    const std::string ending = ", interrupted\r\n";
    ASSERT_GE(r.err.size(), ending.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - ending.size()), ending) << r.err;
    const std::size_t row = r.err.rfind("\r\033[K");
    ASSERT_NE(row, std::string::npos);
    const std::string last = r.err.substr(row + 4, r.err.size() - row - 4 - 2);
    EXPECT_EQ(last.rfind("tarvex-iss: iterating: sweep ", 0), 0u) << last;
    EXPECT_LE(last.size(), 59u) << last;
  }
}

}  // namespace
