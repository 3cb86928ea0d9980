// The program against hostile files and faults, as a process: outputs that
// would overwrite inputs or each other, special files, damaged type files,
// invalid generators, full devices and signals. Every case checks the exit
// status, the message and the files on disk before and after: inputs keep
// their bytes, nothing appears outside the chosen directories, and no
// partial file is left under a final name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ExpectedTexts.h"
#include "support/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::ProgramResult;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::writeFile;

const std::string kFixtures = std::string(TARVEX_SOURCE_DIR) + "/tests/e2e/fixtures/";
using expected::kArmCorrupt;
using expected::kVarCorrupt;

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every entry below `root`: file bytes, link targets, directories, and the
// kind of any special file.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& root) {
  Snapshot files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      files[name] = "(directory)";
    } else if (it->is_regular_file()) {
      files[name] = readFile(it->path().string());
    } else {
      files[name] = "(special)";
    }
  }
  return files;
}

bool hasTemporary(const std::string& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) return true;
  }
  return false;
}

// A working directory with the three-state state space (steady state 8/13,
// 3/13, 2/13) in ssg/, a comment file in solver/, and the run's own files.
class HostileRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(at("ssg"));
    fs::create_directory(at("solver"));
    for (const char* suffix : {".arm", ".var", ".pvtype", ".parm"}) {
      fs::copy_file(kFixtures + "three" + suffix, at("ssg/three") + suffix);
    }
    writeFile(at("solver/notes.txt"), "a remark\n");
  }

  std::string at(const std::string& name) const { return work.file(name); }
  ProgramResult run(const std::vector<std::string>& extra) {
    return runProgram(work.path(), std::vector<std::string>{"-P", "Proj", "-S", "Study", "-E",
                                                            "three", "-G", "ssg/", "-s",
                                                            "solver/"} +
                                       extra);
  }

  testsupport::TempDir work;
};

TEST_F(HostileRunTest, OutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  fs::create_symlink("ssg/three.arm", at("link.arm"));
  // Links to files that do not exist yet: writing through them makes those.
  fs::create_symlink("r.csv", at("csv.link"));
  fs::create_symlink("ssg/three.det", at("det.link"));
  struct Case {
    std::vector<std::string> options;
    std::string message;  // the whole of standard error
  };
  const std::vector<Case> cases = {
      {{"-o", "ssg/three.arm"},
       "ERROR: the results file ssg/three.arm is the same file as the state space file "
       "ssg/three.arm; nothing was written.\n"},
      {{"-O", "ssg/three.var"},
       "ERROR: the state occupancy file ssg/three.var is the same file as the performance "
       "variable file ssg/three.var; nothing was written.\n"},
      {{"-d", "ssg/three.pvtype"},
       "ERROR: the debug file ssg/three.pvtype is the same file as the PV type file "
       "ssg/three.pvtype; nothing was written.\n"},
      {{"-o", "ssg/three.parm"},
       "ERROR: the results file ssg/three.parm is the same file as the global variable file "
       "ssg/three.parm; nothing was written.\n"},
      // Writing it would create a marker that refuses every later run.
      {{"-d", "ssg/three.det"},
       "ERROR: the debug file ssg/three.det is the same file as the deterministic marker file "
       "ssg/three.det; nothing was written.\n"},
      {{"-K", "notes.txt", "-o", "solver/notes.txt"},
       "ERROR: the results file solver/notes.txt is the same file as the comment file "
       "solver/notes.txt; nothing was written.\n"},
      // Reached through a link and through another spelling of the path.
      {{"-d", "link.arm"},
       "ERROR: the debug file link.arm is the same file as the state space file ssg/three.arm; "
       "nothing was written.\n"},
      {{"-O", "solver/../ssg/three.arm"},
       "ERROR: the state occupancy file solver/../ssg/three.arm is the same file as the state "
       "space file ssg/three.arm; nothing was written.\n"},
      // Outputs that do not exist yet, against each other.
      {{"-o", "r.txt", "-d", "r.txt"},
       "ERROR: the debug file r.txt is the same file as the results file r.txt; nothing was "
       "written.\n"},
      {{"-o", "r.txt", "-O", "r.csv"},
       "ERROR: the state occupancy file r.csv is the same file as the comma-separated results "
       "file r.csv; nothing was written.\n"},
      {{"-d", "solver/three.sor.busy.pdf.splot"},
       "ERROR: the plot file solver/three.sor.busy.pdf.splot is the same file as the debug file "
       "solver/three.sor.busy.pdf.splot; nothing was written.\n"},
      // Through a link to a file not yet made.
      {{"-o", "r.txt", "-O", "csv.link"},
       "ERROR: the state occupancy file csv.link is the same file as the comma-separated results "
       "file r.csv; nothing was written.\n"},
      {{"-d", "det.link"},
       "ERROR: the debug file det.link is the same file as the deterministic marker file "
       "ssg/three.det; nothing was written.\n"},
      // The full-precision vector against an input and against the occupancy file.
      {{"-V", "ssg/three.arm"},
       "ERROR: the vector file ssg/three.arm is the same file as the state space file "
       "ssg/three.arm; nothing was written.\n"},
      {{"-O", "occ.txt", "-V", "occ.txt"},
       "ERROR: the vector file occ.txt is the same file as the state occupancy file occ.txt; "
       "nothing was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const Snapshot before = snapshot(work.path());
    const ProgramResult r = run(c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(snapshot(work.path()), before);
  }
}

TEST_F(HostileRunTest, DamagedOrSpecialInputsEndTheRunBeforeAnyOutput) {
  struct Case {
    const char* what;
    const char* file;     // below ssg/, replaced before the run
    std::string content;  // "" with `special` set: made by `special`
    std::string message;  // standard error starts with it
    std::string detail;   // and goes on with it
    // 1: a FIFO, 2: a directory, 3: a link to /dev/zero, 4: a link to
    // /proc/self/mem, whose reading fails with an I/O error
    int special = 0;
  };
  const std::vector<Case> cases = {
      {"variable name leaving the solver directory", "three.var",
       "busy a/../../escaped\n1 0 1 0 0\n", kVarCorrupt,
       "  the performance variable name \"a/../../escaped\" contains '/'\n"},
      // The comma-separated results would shift every later column.
      {"variable name with a comma", "three.var", "busy mean,variance\n1 0 1 0 0\n", kVarCorrupt,
       "  the performance variable name \"mean,variance\" contains ',', which would split its "
       "column in the .csv results\n"},
      {"variable name with a double quote", "three.var", "busy q\"\n1 0 1 0 0\n", kVarCorrupt,
       "  the performance variable name \"q\"\" contains '\"', which would open a quoted field "
       "in the .csv results\n"},
      {"variable named twice", "three.var", "busy busy\n1 0 1 0 0\n", kVarCorrupt,
       "  the performance variable name \"busy\" is given more than once\n"},
      {"negative rate", "three.arm", "1 3\n1 2 0.5 3 1.25 0\n2 1 -2.0 0\n3 1 4.0 2 1.0 0\n",
       kArmCorrupt,
       "  in ssg/three.arm, line 3, at \"-2.0\": expected a finite rate that is not negative\n"},
      {"rate that overflows", "three.arm", "1 3\n1 2 0.5 3 1e400 0\n2 1 2.0 0\n3 1 4.0 0\n",
       kArmCorrupt,
       "  in ssg/three.arm, line 2, at \"1e400\": expected a finite rate that is not negative\n"},
      {"rewards whose sum overflows", "three.var",
       "busy queue\n1 0 1 0 0\n2 1.5e308 1.5e308 0 1\n3 0 0 0 2\n", kVarCorrupt,
       "  in ssg/three.var, line 3, at \"1.5e308\": expected rewards whose sum is finite\n"},
      {".var that is a directory", "three.var", "", kVarCorrupt,
       "  ssg/three.var is not a regular file\n", 2},
      {".var on /dev/zero", "three.var", "", kVarCorrupt, "  ssg/three.var is not a regular file\n",
       3},
      // A read error is not the end of the file.
      {".var that cannot be read", "three.var", "", kVarCorrupt,
       "  in ssg/three.var, line 1, at a read error: expected the rest of the file (it could not "
       "be read)\n",
       4},
      {".arm that cannot be read", "three.arm", "", kArmCorrupt,
       "  in ssg/three.arm, line 1, at a read error: expected the initial state number\n", 4},
      {".arm that is a pipe", "three.arm", "", "ERROR: ssg/three.arm is not a regular file.\n", "",
       1},
      {".det that is a pipe", "three.det", "", "ERROR: ssg/three.det is not a regular file.\n", "",
       1},
      {".pvtype on /dev/zero", "three.pvtype", "", "Error opening file ssg/three.pvtype\n",
       "  ssg/three.pvtype is not a regular file\n", 3},
      {".pvtype cut short", "three.pvtype", "Version:1\nNumPV:2\nName:busy\nType:3\n",
       "Error reading PV file.\n  Expected key: NumTimes\n  but reached the end of the file\n",
       "  in ssg/three.pvtype, line 5, at the end of the file: expected NumTimes\n"},
      {".pvtype with the wrong NumPV", "three.pvtype", "Version:1\nNumPV:1\nName:busy\n",
       "Error reading ssg/three.pvtype.\nFile contains the wrong number of PV variables.\n"
       "Expected 2 but file contains 1\n",
       "  in ssg/three.pvtype, line 2, at \"NumPV:1\": expected 2 PVs, as the .var file names\n"},
      {".pvtype naming another variable", "three.pvtype",
       "Version:1\nNumPV:2\nName:idle\nType:3\nNumTimes:0\n",
       "Error reading ssg/three.pvtype\n. Expected PV named busy but found PV named idle\n",
       "  in ssg/three.pvtype, line 3, at \"Name:idle\": expected the PV named busy\n"},
      {".pvtype with a type that is no number", "three.pvtype",
       "Version:1\nNumPV:2\nName:busy\nType:steady\nNumTimes:0\n",
       "Error reading ssg/three.pvtype.\n",
       "  in ssg/three.pvtype, line 4, at \"Type:steady\": expected a whole number after Type:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = at(std::string("ssg/") + c.file);
    const std::string saved = fileExists(path) ? readFile(path) : std::string();
    fs::remove_all(path);
    if (c.special == 1) {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    if (c.special == 2) fs::create_directory(path);
    if (c.special == 3) fs::create_symlink("/dev/zero", path);
    if (c.special == 4) fs::create_symlink("/proc/self/mem", path);
    if (c.special == 0) writeFile(path, c.content);
    const Snapshot before = snapshot(work.path());
    const ProgramResult r = run({"-o", "results.txt", "-O", "occ.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message + c.detail);
    EXPECT_EQ(snapshot(work.path()), before);
    fs::remove_all(path);
    if (!saved.empty()) writeFile(path, saved);
  }
}

TEST_F(HostileRunTest, TypeFileWithCarriageReturnsReadsAsPlainLines) {
  std::string crlf;
  for (const char ch : readFile(at("ssg/three.pvtype"))) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  writeFile(at("ssg/three.pvtype"), crlf);
  const ProgramResult r = run({"-o", "results.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, expected::kQueueNotEvaluated);
  // busy is 1 in state 1 only: its mean is 8/13.
  EXPECT_NE(readFile(at("results.txt")).find("Performance variable :  busy\nMean                 :  6.153846e-01\n"),
            std::string::npos);
}

TEST_F(HostileRunTest, MissingTypeFileSaysThatNoVariableWasEvaluated) {
  fs::remove(at("ssg/three.pvtype"));
  const ProgramResult r = run({"-o", "results.txt"});
  EXPECT_EQ(r.status, 0);
  const std::string note =
      "No performance variable was evaluated: the PV type file ssg/three.pvtype could not be "
      "opened.\n";
  EXPECT_EQ(r.err, "Error opening file ssg/three.pvtype\n" + note);
  const std::string results = readFile(at("results.txt"));
  EXPECT_NE(results.find("Computing the performance variables\n" + note), std::string::npos);
  EXPECT_EQ(results.find("Performance variable :"), std::string::npos);
}

TEST_F(HostileRunTest, CopiedFilesThatNeverEndAreNotCopied) {
  fs::remove(at("ssg/three.parm"));
  fs::create_symlink("/dev/zero", at("ssg/three.parm"));
  fs::create_symlink("/dev/zero", at("solver/zero"));
  const ProgramResult r = run({"-o", "results.txt", "-K", "zero"});
  EXPECT_EQ(r.status, 0);
  const std::string results = readFile(at("results.txt"));
  EXPECT_NE(results.find("Comments:\n     Could not open comments file:\n     solver/zero\n"),
            std::string::npos);
  EXPECT_NE(results.find("sor: Could not open file ssg/three.parm.\n"
                         "Global variable values not available\n"),
            std::string::npos);
  EXPECT_LT(results.size(), 10000u);
}

TEST_F(HostileRunTest, TableLargerThanMemoryIsRefusedAtOnce) {
  // A million states (each row empty, which loading accepts) and enough
  // names that their reward table is larger than the machine's memory even
  // at one byte per state and variable, its smallest form.
  const double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
  const int states = 1000000;
  const int names = static_cast<int>(memory / (1.0 * states)) + 1;
  std::string arm = "1 1000000\n";
  for (int i = 1; i <= states; ++i) arm += std::to_string(i) + " 0\n";
  writeFile(at("ssg/three.arm"), arm);
  std::string var;
  for (int j = 0; j < names; ++j) var += "v" + std::to_string(j) + " ";
  writeFile(at("ssg/three.var"), var + "\n");
  const ProgramResult r = run({"-o", "results.txt"});
  EXPECT_EQ(r.status, 1);
  // Refused before loading, with the figures after the message.
  const std::string message = expected::kMemoryRequirement;
  EXPECT_EQ(r.err.substr(0, message.size()), message);
  EXPECT_EQ(r.err.compare(message.size(), 24, "tarvex-iss: needs about "), 0) << r.err;
  EXPECT_FALSE(fileExists(at("results.txt")));
}

TEST_F(HostileRunTest, CommaSeparatedNameComesFromTheFileNameOnly) {
  fs::create_directory(at("out.txt.d"));
  writeFile(at("out.csv"), "unrelated\n");
  const ProgramResult r = run({"-o", "out.txt.d/results.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fileExists(at("out.txt.d/results.csv")));
  EXPECT_EQ(readFile(at("out.csv")), "unrelated\n");

  // A device has no companion file: nothing named after it is created.
  const ProgramResult d = run({"-o", "/dev/null"});
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.err, std::string("Note: /dev/null is not a regular file; no comma-separated "
                               "results file is written.\n") +
                       expected::kQueueNotEvaluated);
  EXPECT_FALSE(fileExists("/dev/null.csv"));
}

// An output name that is a symbolic link keeps it, whether the file is
// written as the run goes (results) or staged and renamed (the others): the
// file the link leads to gets the new content and keeps its permission bits.
TEST_F(HostileRunTest, OutputsThroughLinksKeepTheLinksAndTheirModes) {
  struct Target {
    const char* link;    // the name the run is given, a link to `file`
    const char* file;    // below shared/; made with `mode` when mode != 0
    mode_t mode;
  };
  const std::vector<Target> targets = {
      {"sl/rlink.txt", "r.txt", 0640},
      {"sl/rlink.csv", "r.csv", 0640},
      {"sl/occ", "occ.txt", 0600},
      {"sl/x.json", "x.json", 0},  // not there yet: made through the link
      {"solver/three.sor.busy.pdf.splot", "busy.pdf.splot", 0600},
  };
  fs::create_directory(at("sl"));
  fs::create_directory(at("shared"));
  for (const Target& t : targets) {
    const std::string file = at(std::string("shared/") + t.file);
    if (t.mode != 0) {
      writeFile(file, "previous run\n");
      ASSERT_EQ(chmod(file.c_str(), t.mode), 0);
    }
    fs::create_symlink(std::string("../shared/") + t.file, at(t.link));
  }
  const ProgramResult r = run({"-o", "sl/rlink.txt", "-O", "sl/occ", "-x", "sl/x.json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, expected::kQueueNotEvaluated);

  const mode_t mask = umask(0);
  umask(mask);
  for (const Target& t : targets) {
    SCOPED_TRACE(t.link);
    ASSERT_TRUE(fs::is_symlink(at(t.link)));
    EXPECT_EQ(fs::read_symlink(at(t.link)).string(), std::string("../shared/") + t.file);
    const std::string file = at(std::string("shared/") + t.file);
    EXPECT_NE(readFile(file), "previous run\n");
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, t.mode != 0 ? t.mode : 0666 & ~mask);
  }
  // The steady state is (8, 3, 2)/13.
  EXPECT_EQ(readFile(at("shared/occ.txt")),
            "## State Occupancy Probability Vector\n"
            "Output is in (state number, state probability) pairs\n"
            "Number of States: 3\n0, 0.615385\n1, 0.230769\n2, 0.153846\n");
  EXPECT_NE(readFile(at("shared/r.txt")).find("Finished:"), std::string::npos);
  EXPECT_EQ(readFile(at("shared/r.csv")).rfind("## Exp Num", 0), 0u);
  EXPECT_EQ(readFile(at("shared/x.json")).rfind("{\"program\":\"tarvex-iss\"", 0), 0u);
  // Nothing beside the links, no temporary anywhere.
  std::vector<std::string> in_sl;
  for (const auto& e : fs::directory_iterator(at("sl"))) in_sl.push_back(e.path().filename());
  EXPECT_EQ(in_sl.size(), 4u);
  EXPECT_FALSE(hasTemporary(work.path()));
}

TEST_F(HostileRunTest, WriteErrorEndsTheRunNamingTheFile) {
  struct Case {
    std::vector<std::string> options;
    const char* full;  // the output linked to /dev/full
    std::string err;
  };
  const std::string kEnd = expected::kFatalEnd;
  // The failures come after the evaluation has begun, with its note.
  const std::string kNote = expected::kQueueNotEvaluated;
  const std::vector<Case> cases = {
      {{"-o", "full.txt"}, "full.txt",
       "Note: full.txt is not a regular file; no comma-separated results file is written.\n" +
           kNote + "can't write file full.txt" + kEnd},
      {{"-o", "r.txt", "-O", "occ.txt"}, "occ.txt",
       kNote + "can't write file occ.txt" + kEnd},
      {{"-o", "r.txt", "-d", "debug.txt"}, "debug.txt",
       kNote + "can't write file debug.txt" + kEnd},
      {{"-o", "r.txt", "-O", "occ.txt", "-V", "vec.txt"}, "vec.txt",
       kNote + "can't write file vec.txt" + kEnd},
      {{"-o", "r.txt"}, "r.csv", kNote + "can't write file r.csv" + kEnd},
      {{"-o", "r.txt"}, "solver/three.sor.busy.cdf.splot",
       kNote + "can't write file solver/three.sor.busy.cdf.splot" + kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    fs::create_symlink("/dev/full", at(c.full));
    const ProgramResult r = run(c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // A failed run renames nothing into place.
    EXPECT_FALSE(fileExists(at("r.csv")) && !fs::is_symlink(at("r.csv")));
    EXPECT_FALSE(fileExists(at("occ.txt")) && !fs::is_symlink(at("occ.txt")));
    for (const auto& entry : fs::recursive_directory_iterator(work.path())) {
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
    fs::remove(at(c.full));
  }
}

// How a signal reaches the run.
enum class Delivery {
  Kill,        // sent by another process once the temporaries exist
  ClosedPipe,  // standard output is a pipe whose reader goes away
  SizeLimit,   // the results file grows past RLIMIT_FSIZE
};

TEST_F(HostileRunTest, InterruptedRunLeavesThePreviousFilesAndNoTemporary) {
  // Jacobi on this two-state chain alternates between (1, 1/4) and (1/2,
  // 1/2) for ever, so the run is still iterating when the signal comes.
  writeFile(at("ssg/three.arm"), "1 2\n1 2 1.0 0\n2 1 2.0 0\n");
  writeFile(at("ssg/three.var"), "busy queue\n1 0 1 0 0\n");
  struct Case {
    int sig;
    Delivery delivery;
    // The run starts with the signal ignored (nohup, a background job):
    // it must keep running, and is then ended by SIGTERM.
    bool ignored = false;
  };
  const std::vector<Case> cases = {
      {SIGTERM, Delivery::Kill},       {SIGINT, Delivery::Kill},
      {SIGHUP, Delivery::Kill},        {SIGQUIT, Delivery::Kill},
      {SIGPIPE, Delivery::ClosedPipe}, {SIGXFSZ, Delivery::SizeLimit},
      {SIGINT, Delivery::Kill, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.ignored ? " (ignored)" : ""));
    for (const char* name : {"r.csv", "occ.txt", "x.json", "solver/three.jacobi.busy.pdf.splot"}) {
      writeFile(at(name), "previous run\n");
    }
    fs::remove(at("r.txt"));
    // A case that failed must not leave its temporaries to the next one.
    for (const auto& e : fs::recursive_directory_iterator(work.path())) {
      if (e.path().filename().string().find(".tmp") != std::string::npos) fs::remove(e.path());
    }
    const Snapshot before = snapshot(work.path());
    // Results go to the pipe when the pipe brings the signal, else to r.txt.
    const bool to_pipe = c.delivery == Delivery::ClosedPipe;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd < 0 || chdir(work.path().c_str()) != 0) _exit(127);
      dup2(to_pipe ? pipe_fds[1] : null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      // What the test runner left set must not decide the case; a signal
      // whose default is a core dump leaves none in the directory.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) signal(s, SIG_DFL);
      if (c.ignored) signal(c.sig, SIG_IGN);
      const struct rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (c.delivery == Delivery::SizeLimit) {
        // Some thousand progress lines: the solve is well under way.
        const struct rlimit size_limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &size_limit);
      }
      if (to_pipe) {
        execl(TARVEX_ISS_PATH, TARVEX_ISS_PATH, "-P", "Proj", "-S", "Study", "-E", "three",
              "-G", "ssg/", "-s", "solver/", "-j", "-m", "2000000000", "-v1", "-O", "occ.txt",
              "-x", "x.json", static_cast<char*>(nullptr));
      } else {
        execl(TARVEX_ISS_PATH, TARVEX_ISS_PATH, "-P", "Proj", "-S", "Study", "-E", "three",
              "-G", "ssg/", "-s", "solver/", "-j", "-m", "2000000000", "-v1", "-o", "r.txt",
              "-O", "occ.txt", "-x", "x.json", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(pipe_fds[1]);
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    int wstatus = 0;
    if (c.delivery == Delivery::SizeLimit) {
      close(pipe_fds[0]);
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    } else {
      // The CSV, occupancy and export temporaries exist from the start of
      // the solve; the pipe is drained meanwhile so that the run goes on.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      char sink[65536];
      while (!hasTemporary(work.path()) && std::chrono::steady_clock::now() < deadline) {
        while (read(pipe_fds[0], sink, sizeof sink) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      const bool started = hasTemporary(work.path());
      if (!started) kill(pid, SIGKILL);
      if (started && c.delivery == Delivery::Kill) kill(pid, c.sig);
      close(pipe_fds[0]);  // with a full pipe, the next write gets SIGPIPE
      if (started && c.ignored) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(waitpid(pid, &wstatus, WNOHANG), 0) << "the ignored signal ended the run";
        EXPECT_TRUE(hasTemporary(work.path()));
        kill(pid, SIGTERM);
      }
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
      ASSERT_TRUE(started);
    }
    // Ended by the signal itself, the conventional status for a shell.
    ASSERT_TRUE(WIFSIGNALED(wstatus));
    EXPECT_EQ(WTERMSIG(wstatus), c.ignored ? SIGTERM : c.sig);
    EXPECT_FALSE(hasTemporary(work.path()));
    Snapshot after = snapshot(work.path());
    // The streamed results file is the only new file, and it is not finished.
    if (!to_pipe) {
      ASSERT_EQ(after.count("r.txt"), 1u);
      EXPECT_EQ(after["r.txt"].find("Finished:"), std::string::npos);
      after.erase("r.txt");
    }
    EXPECT_EQ(after, before);
  }
}

}  // namespace
