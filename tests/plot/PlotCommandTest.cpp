// tarvex-plot as a user runs it: the files it writes, and those it must not.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlotTestSupport.h"
#include "XmlDocument.h"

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

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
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
  int run(const std::vector<std::string>& args) {
    std::string command = "cd " + quoted(dir.string()) + " && " + quoted(TARVEX_PLOT_PATH);
    for (const std::string& a : args) command += " " + quoted(a);
    command += " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    err = readFile(dir / "stderr.txt");
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static bool wellFormed(const std::string& svg) {
    XmlElement root;
    std::string error;
    return parseXml(svg, root, error) && root.name == "svg";
  }

  fs::path dir;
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
      {{}, 1, "usage: tarvex-plot [-o OUT.svg] FILE.splot...\n"},
      {{"-o", "x.svg"}, 1, "usage: tarvex-plot [-o OUT.svg] FILE.splot...\n"},
      {{"a.splot", "-o"}, 1, "tarvex-plot: -o needs a file name\n"},
      {{"-o", "x.svg", "-o", "y.svg", "a.splot"}, 1, "tarvex-plot: -o given more than once\n"},
      {{"-x", "a.splot"}, 1,
       "tarvex-plot: unknown option -x\nusage: tarvex-plot [-o OUT.svg] FILE.splot...\n"},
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

}  // namespace
