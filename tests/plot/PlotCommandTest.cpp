// tarvex-plot as a user runs it: the files it writes, and those it must not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "PlotTestSupport.h"
#include "XmlDocument.h"
#include "support/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

using plottest::XmlElement;
using plottest::parseXml;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class PlotCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarvex-plot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    writeFile(dir / "a.splot", plottest::joined(plottest::threeStateLines()));
    writeFile(dir / "b.splot",
              plottest::joined(plottest::threeStateLines(plottest::kProbabilityTitle,
                                                         plottest::kProbabilityPoints)));
    std::vector<std::string> cut = plottest::threeStateLines();
    cut.resize(36);  // ends in the points
    writeFile(dir / "cut.splot", plottest::joined(cut).substr(0, plottest::joined(cut).size() - 1));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs tarvex-plot in the scratch directory; returns its exit status.
  // Standard output is appended to stdout.txt, so that a test can put
  // earlier output there.
  int run(const std::vector<std::string>& args) {
    testsupport::Process process;
    process.argv = {TARVEX_PLOT_PATH};
    process.argv.insert(process.argv.end(), args.begin(), args.end());
    process.cwd = dir.string();
    process.out_file = (dir / "stdout.txt").string();
    const testsupport::ProgramResult result = testsupport::runProcess(process);
    out = result.out;
    err = result.err;
    fs::remove(dir / "stdout.txt");
    return result.status;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Everything below the scratch directory, in order, each entry marked with
  // its kind: "sub/" for a directory, "l -> target" for a link, "p (fifo)",
  // "d (character device)", "b (block device)"; a plain name is a file.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::string name = e.path().lexically_relative(dir).string();
      const fs::file_status status = e.symlink_status();
      if (fs::is_symlink(status)) {
        name += " -> " + fs::read_symlink(e.path()).string();
      } else if (fs::is_directory(status)) {
        name += "/";
      } else if (fs::is_fifo(status)) {
        name += " (fifo)";
      } else if (fs::is_character_file(status)) {
        name += " (character device)";
      } else if (fs::is_block_file(status)) {
        name += " (block device)";
      }
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Back to the three plot files of SetUp.
  void keepOnlyTheInputs() {
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename();
      if (name != "a.splot" && name != "b.splot" && name != "cut.splot") fs::remove_all(e.path());
    }
  }

  static bool wellFormed(const std::string& svg) {
    XmlElement root;
    std::string error;
    return parseXml(svg, root, error) && root.name == "svg";
  }

  fs::path dir;
  std::string out;
  std::string err;
};

TEST_F(PlotCommandTest, EachFileGetsItsChartBesideIt) {
  EXPECT_EQ(run({"a.splot", "b.splot"}), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.splot", "a.svg", "b.splot", "b.svg",
                                               "cut.splot"}));
  EXPECT_TRUE(wellFormed(readFile(dir / "a.svg")));
  EXPECT_NE(readFile(dir / "b.svg").find("class=\"stems\""), std::string::npos);
}

TEST_F(PlotCommandTest, LogYDrawsALogarithmicProbabilityAxis) {
  EXPECT_EQ(run({"--log-y", "b.splot", "-o", "log.svg"}), 0) << err;
  EXPECT_EQ(run({"b.splot"}), 0) << err;
  const std::string log = readFile(dir / "log.svg");
  ASSERT_TRUE(wellFormed(log));
  EXPECT_NE(log.find("logarithmic y axis from 0.1"), std::string::npos);
  EXPECT_EQ(readFile(dir / "b.svg").find("logarithmic"), std::string::npos);
}

TEST_F(PlotCommandTest, WithOutputTheFilesAreOverlaidInOneChart) {
  EXPECT_EQ(run({"-o", "both.svg", "a.splot", "b.splot"}), 0) << err;
  EXPECT_EQ(files(), (std::vector<std::string>{"a.splot", "b.splot", "both.svg", "cut.splot"}));
  const std::string svg = readFile(dir / "both.svg");
  ASSERT_TRUE(wellFormed(svg));
  XmlElement root;
  std::string error;
  parseXml(svg, root, error);
  const auto entries = root.byClass("legend-entry");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->children.at(0).text, "a");
  EXPECT_EQ(entries[1]->children.at(0).text, "b");
}

TEST_F(PlotCommandTest, AMalformedFileLeavesNothingHalfWritten) {
  writeFile(dir / "old.svg", "previous chart");
  EXPECT_EQ(run({"-o", "old.svg", "a.splot", "cut.splot"}), 1);
  EXPECT_EQ(err, "tarvex-plot: cut.splot:37: unexpected end of file in the \"New Points\" block\n");
  EXPECT_EQ(readFile(dir / "old.svg"), "previous chart");
  // No temporary file either.
  EXPECT_EQ(files(), (std::vector<std::string>{"a.splot", "b.splot", "cut.splot", "old.svg"}));

  // One chart per file: the good one is drawn all the same.
  EXPECT_EQ(run({"cut.splot", "a.splot", "missing.splot"}), 1);
  EXPECT_EQ(err,
            "tarvex-plot: cut.splot:37: unexpected end of file in the \"New Points\" block\n"
            "tarvex-plot: missing.splot: cannot open: No such file or directory\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.splot", "a.svg", "b.splot", "cut.splot",
                                               "old.svg"}));
}

// A chart drawn again over a private one stays private, as the solver's
// outputs do; a new chart gets the usual mode.
TEST_F(PlotCommandTest, ARedrawnChartKeepsTheModeOfTheOneItReplaces) {
  writeFile(dir / "a.svg", "previous chart");
  fs::permissions(dir / "a.svg", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run({"a.splot", "b.splot"}), 0) << err;
  EXPECT_NE(readFile(dir / "a.svg"), "previous chart");
  EXPECT_EQ(fs::status(dir / "a.svg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "b.svg").permissions() & fs::perms::all),
            0666 & ~mask);
}

TEST_F(PlotCommandTest, AnInputIsNeverOverwritten) {
  const std::string before = readFile(dir / "a.splot");
  EXPECT_EQ(run({"-o", "a.splot", "b.splot", "a.splot"}), 1);
  EXPECT_EQ(err, "tarvex-plot: a.splot: is the input a.splot; not overwritten\n");
  EXPECT_EQ(run({"-o", "./a.splot", "a.splot"}), 1);
  EXPECT_EQ(readFile(dir / "a.splot"), before);
  // A plot file named like another's chart.
  fs::copy_file(dir / "b.splot", dir / "a.svg");
  EXPECT_EQ(run({"a.splot", "a.svg"}), 1);
  EXPECT_EQ(err, "tarvex-plot: a.svg: is the input a.svg; not overwritten\n");
  EXPECT_EQ(readFile(dir / "a.svg"), readFile(dir / "b.splot"));
  EXPECT_TRUE(fs::exists(dir / "a.svg.svg"));
}

TEST_F(PlotCommandTest, TheCommandLineIsChecked) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {{}, 1, "usage: tarvex-plot [--log-y] [-o OUT.svg] FILE.splot...\n"},
      {{"-o", "x.svg"}, 1, "usage: tarvex-plot [--log-y] [-o OUT.svg] FILE.splot...\n"},
      {{"a.splot", "-o"}, 1, "tarvex-plot: -o needs a file name\n"},
      {{"-o", "x.svg", "-o", "y.svg", "a.splot"}, 1, "tarvex-plot: -o given more than once\n"},
      {{"-x", "a.splot"}, 1,
       "tarvex-plot: unknown option -x\nusage: tarvex-plot [--log-y] [-o OUT.svg] FILE.splot...\n"},
      {{"-o", "no/such/dir/x.svg", "a.splot"}, 1,
       "tarvex-plot: no/such/dir/x.svg: cannot create a file in its directory: No such file or "
       "directory\n"},
      {{"-h"}, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(err, c.err);
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"a.splot", "b.splot", "cut.splot"}));
  // "-oFILE" and "--" as usual.
  EXPECT_EQ(run({"-oglued.svg", "--", "a.splot"}), 0) << err;
  EXPECT_TRUE(fs::exists(dir / "glued.svg"));
}

// The chart goes where a careful user expects: through a link to the file it
// leads to (the link stays), in place into a device or a FIFO, and never
// over anything that is not a file.
TEST_F(PlotCommandTest, TheOutputIsWrittenThroughLinksAndIntoDevices) {
  const auto make = [this](const std::string& name, const std::string& text) {
    fs::create_directories((dir / name).parent_path());
    writeFile(dir / name, text);
  };
  const auto link = [this](const std::string& name, const std::string& target) {
    fs::create_symlink(target, dir / name);
  };
  // mknod needs privileges that a test run may lack, and a file system
  // mounted without devices refuses to open them; those cases are then left out.
  const auto node = [this](const std::string& name, mode_t kind, unsigned major, unsigned minor) {
    const std::string path = (dir / name).string();
    if (mknod(path.c_str(), kind | 0666, makedev(major, minor)) != 0) return false;
    if (S_ISBLK(kind)) return true;  // never opened
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
    return fd >= 0;
  };
  const std::vector<std::string> inputs = {"a.splot", "b.splot", "cut.splot"};
  const auto with = [&inputs](std::vector<std::string> more) {
    more.insert(more.end(), inputs.begin(), inputs.end());
    std::sort(more.begin(), more.end());
    return more;
  };
  struct Case {
    const char* what;
    std::function<bool()> setup;  // false: cannot be made here
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> after;
    std::string chart;  // the file that now holds the chart; empty for none
  };
  const Case cases[] = {
      {"a link to a chart",
       [&] {
         make("old.svg", "previous chart");
         link("l.svg", "old.svg");
         return true;
       },
       {"-o", "l.svg", "a.splot"}, 0, "", with({"l.svg -> old.svg", "old.svg"}), "old.svg"},
      {"a chain of links into another directory",
       [&] {
         make("sub/old.svg", "previous chart");
         link("l1.svg", "l2.svg");
         link("l2.svg", "sub/old.svg");
         return true;
       },
       {"-o", "l1.svg", "a.splot", "b.splot"}, 0, "",
       with({"l1.svg -> l2.svg", "l2.svg -> sub/old.svg", "sub/", "sub/old.svg"}), "sub/old.svg"},
      {"a link to a file not made yet",
       [&] { fs::create_directory(dir / "sub"); link("new.svg", "sub/made.svg"); return true; },
       {"-o", "new.svg", "a.splot"}, 0, "",
       with({"new.svg -> sub/made.svg", "sub/", "sub/made.svg"}), "sub/made.svg"},
      {"a chart beside its plot file, through a link",
       [&] {
         make("keep/a-chart.svg", "previous chart");
         link("a.svg", "keep/a-chart.svg");
         return true;
       },
       {"a.splot"}, 0, "", with({"a.svg -> keep/a-chart.svg", "keep/", "keep/a-chart.svg"}),
       "keep/a-chart.svg"},
      {"a loop of links", [&] { link("l1", "l2"); link("l2", "l1"); return true; },
       {"-o", "l1", "a.splot"}, 1,
       "tarvex-plot: l1: cannot write: Too many levels of symbolic links\n",
       with({"l1 -> l2", "l2 -> l1"}), ""},
      {"a directory", [&] { fs::create_directory(dir / "sub"); return true; },
       {"-o", "sub", "a.splot"}, 1, "tarvex-plot: sub: cannot write: Is a directory\n",
       with({"sub/"}), ""},
      // As "-o /dev/stdout >>log": what the log held stays.
      {"a link to the file of standard output",
       [&] {
         make("stdout.txt", "earlier output\n");
         link("out.svg", "/dev/stdout");
         return true;
       },
       {"-o", "out.svg", "a.splot"}, 0, "", with({"out.svg -> /dev/stdout"}), "stdout"},
      {"a FIFO that nobody reads", [&] { return mkfifo((dir / "p").c_str(), 0666) == 0; },
       {"-o", "p", "a.splot"}, 1,
       "tarvex-plot: p: no process has this FIFO open for reading; not written\n",
       with({"p (fifo)"}), ""},
      {"a character device that discards what it gets", [&] { return node("null", S_IFCHR, 1, 3); },
       {"-o", "null", "a.splot"}, 0, "", with({"null (character device)"}), ""},
      // Never opened: a chart written over a disk would destroy it.
      {"a block device", [&] { return node("disk", S_IFBLK, 7, 200); },
       {"-o", "disk", "a.splot"}, 1, "tarvex-plot: disk: is a block device; not written\n",
       with({"disk (block device)"}), ""},
  };
  for (const Case& c : cases) {
    keepOnlyTheInputs();
    if (!c.setup()) {
      std::printf("left out, cannot be made here: %s\n", c.what);
      continue;
    }
    EXPECT_EQ(run(c.args), c.status) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(entries(), c.after) << c.what;
    if (c.chart == "stdout") {
      const std::string earlier = "earlier output\n";
      EXPECT_EQ(out.substr(0, earlier.size()), earlier) << c.what;
      EXPECT_TRUE(wellFormed(out.substr(std::min(earlier.size(), out.size())))) << c.what;
    } else if (!c.chart.empty()) {
      EXPECT_TRUE(wellFormed(readFile(dir / c.chart))) << c.what;
    }
  }
}

// A FIFO with a reader gets the whole chart, however large; a reader that
// waits for it must not be kept waiting by a half-written pipe.
TEST_F(PlotCommandTest, AFifoWithAReaderGetsTheChart) {
  const fs::path fifo = dir / "p";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A writer of our own keeps the reader from seeing the end before the
  // program has written; it is closed once the program is done.
  const int holder = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  std::string received;
  std::thread drain([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  });
  const int status = run({"-o", "p", "a.splot", "b.splot"});
  close(holder);
  drain.join();
  close(reader);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(wellFormed(received));
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.splot", "b.splot", "cut.splot", "p (fifo)"}));
}

// Without -o, two inputs whose charts would land in one file are refused
// before any chart is drawn, so that none of them is lost to another.
TEST_F(PlotCommandTest, TwoInputsWithOneChartAreRefused) {
  const auto copy = [this](const std::string& from, const std::string& to) {
    fs::create_directories((dir / to).parent_path());
    fs::copy_file(dir / from, dir / to);
  };
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"a file and the same name without .splot",
       [&] { copy("b.splot", "a"); writeFile(dir / "a.svg", "previous chart"); },
       {"a.splot", "a"}, "tarvex-plot: a.splot and a would both be drawn to a.svg; nothing drawn\n",
       {"a", "a.splot", "a.svg", "b.splot", "cut.splot"}},
      {"a good file first, the two apart", [&] { copy("b.splot", "a"); },
       {"b.splot", "a.splot", "cut.splot", "a"},
       "tarvex-plot: a.splot and a would both be drawn to a.svg; nothing drawn\n",
       {"a", "a.splot", "b.splot", "cut.splot"}},
      {"one file under two names", [] {}, {"a.splot", "./a.splot"},
       "tarvex-plot: a.splot and ./a.splot would both be drawn to a.svg; nothing drawn\n",
       {"a.splot", "b.splot", "cut.splot"}},
      {"a directory and a link to it",
       [&] { copy("a.splot", "sub/x.splot"); fs::create_directory_symlink("sub", dir / "lnk"); },
       {"sub/x.splot", "lnk/x.splot"},
       "tarvex-plot: sub/x.splot and lnk/x.splot would both be drawn to sub/x.svg; nothing drawn\n",
       {"a.splot", "b.splot", "cut.splot", "lnk -> sub", "sub/", "sub/x.splot"}},
      {"a chart name that links to another's chart, not made yet",
       [&] { copy("b.splot", "c.splot"); fs::create_symlink("a.svg", dir / "c.svg"); },
       {"a.splot", "c.splot"},
       "tarvex-plot: a.splot and c.splot would both be drawn to a.svg; nothing drawn\n",
       {"a.splot", "b.splot", "c.splot", "c.svg -> a.svg", "cut.splot"}},
  };
  for (const Case& c : cases) {
    keepOnlyTheInputs();
    c.setup();
    EXPECT_EQ(run(c.args), 1) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(entries(), c.after) << c.what;
    if (fs::exists(dir / "a.svg")) {
      EXPECT_EQ(readFile(dir / "a.svg"), "previous chart") << c.what;
    }
  }
}

// A file's size says nothing of its points: a huge sparse file, or one cut
// short, gets the reader's message by line like any other bad file.
TEST_F(PlotCommandTest, AHugeSparseFileIsRefusedByLine) {
  std::vector<std::string> head = plottest::threeStateLines();
  head.resize(33);  // up to "New Points"
  struct Case {
    std::vector<std::string> points;
    std::string err;
  };
  const Case cases[] = {
      {{}, "tarvex-plot: huge.splot:34: a line longer than 1 MiB; not a plot file\n"},
      {{"0, 0.615384615384615"},
       "tarvex-plot: huge.splot:35: a line longer than 1 MiB; not a plot file\n"},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& line : head) text += line + "\n";
    for (const std::string& line : c.points) text += line + "\n";
    writeFile(dir / "huge.splot", text);
    // 1 TiB of zeros that take no room on disk.
    if (truncate((dir / "huge.splot").c_str(), 1LL << 40) != 0) {
      GTEST_SKIP() << "no sparse file of 1 TiB here";
    }
    EXPECT_EQ(run({"huge.splot"}), 1);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(run({"-o", "huge.svg", "a.splot", "huge.splot"}), 1);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(files(),
              (std::vector<std::string>{"a.splot", "b.splot", "cut.splot", "huge.splot"}));
  }
}

}  // namespace
