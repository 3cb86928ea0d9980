/*
 * Tests the banner a solver writes at the top of its results and the helpers around it: the
 * centred title, the state-space name taken from a path, the copied global-variable file and the
 * two comment writers. Each writer draws on a FILE*, and renderToString turns what it wrote into a
 * string to compare. Banners are compared with golden files after masking the start time, while
 * the comment writers are run on files made in a temporary directory. The working directory and
 * DRAV_PROJECT change only through scoped guards that restore them, so no case leaves state behind
 * for the next.
 */
#include "report/Banner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ReportTestSupport.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/TextCompare.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// The path is anchored at TARVEX_SOURCE_DIR and not at the working directory, which several tests
// below change.
const fs::path kGoldenDir = fs::path(TARVEX_SOURCE_DIR) / "tests/report/golden";

constexpr const char* kSorTitle = "ITERATIVE SOR STEADY STATE SOLVER";
constexpr const char* kJacobiTitle = "ITERATIVE JACOBI STEADY STATE SOLVER";

// One banner run: the golden file to match, then the arguments given to solver_banner; the comment
// file is either an empty name, a file in the fixture or a name that is not there.
struct BannerCase {
  const char* golden;
  const char* solver;
  const char* title;
  const char* section;
  const char* experiment;
  const char* comment_file;
};

// Experiment exp1 has a global-variable file in the fixture, exp2 has none.
const BannerCase kBannerCases[] = {
    {"sor_results.txt", "sor", kSorTitle, "RESULTS", "exp1", "comments.txt"},
    {"jacobi_results.txt", "jacobi", kJacobiTitle, "RESULTS", "exp1", ""},
    {"sor_debug.txt", "sor", kSorTitle, "DEBUG INFO", "exp2", "no_such_comments.txt"},
    {"jacobi_debug.txt", "jacobi", kJacobiTitle, "DEBUG INFO", "exp2", "comments.txt"},
};

TEST(SolverBannerTest, MatchesGoldenFiles) {
  // Relative names such as ssg/queue/ and the comment files resolve inside the fixture's input
  // directory, so the working directory moves there for all four cases.
  ScopedWorkingDirectory in_fixture(kGoldenDir / "input");
  for (const BannerCase& bc : kBannerCases) {
    SCOPED_TRACE(bc.golden);
    // The start time is the only part of a banner that changes from run to
    // run; it is masked only when it has the shape of a clock time.
    const std::string actual = testsupport::maskVolatile(renderToString([&](FILE* out) {
      solver_banner(bc.solver, bc.title, bc.section, "proj", "study", "ssg/queue/", bc.experiment,
                    bc.comment_file, out);
    }));
    // A missing golden file reads as an empty text, and the assertion stops the case instead of
    // comparing against nothing.
    const std::string expected = readFile((kGoldenDir / bc.golden).string());
    ASSERT_FALSE(expected.empty());
    // firstDifference gives "" when the texts agree, so a failure shows where they first part.
    EXPECT_EQ(testsupport::firstDifference(expected, actual), "");
  }
}

// The name is the last part after either a slash or a backslash, with a trailing separator
// ignored: "a\\b/queue/" gives queue, while "/" and "" give an empty name.
TEST(SolverBannerTest, StateSpaceNameIsTheLastPathComponent) {
  const struct {
    const char* ssg_path;
    const char* name;
  } cases[] = {
      {"models/queue/", "queue"},   {"models/queue", "queue"}, {"C:\\models\\queue\\", "queue"},
      {"models\\queue", "queue"},   {"a\\b/queue/", "queue"},  {"queue", "queue"},
      {"/", ""},                    {"", ""},
  };
  testsupport::TempDir empty_dir;
  // In an empty working directory no file named from these paths exists, so the banner holds only
  // the names.
  ScopedWorkingDirectory nowhere(empty_dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ssg_path);
    const std::string banner = renderToString([&](FILE* out) {
      solver_banner("sor", kSorTitle, "RESULTS", "p", "s", c.ssg_path, "e", "", out);
    });
    // Matching the lines on both sides checks that the name fills its whole line and is not just a
    // prefix of it.
    EXPECT_NE(banner.find(std::string("\nState space name: ") + c.name + "\nExperiment name: e\n"),
              std::string::npos)
        << banner;
  }
}

// The indent is (76 - total length of the three texts) / 2 in integer division, with the blanks
// between them not counted: 74 wide gives 1, 75 rounds down to 0, and wider texts stay at 0. A
// blank follows the leading text only when there is one, but always follows the middle, so an
// empty trailing text still leaves a trailing blank.
TEST(PrintCenteredTitleTest, IndentsByHalfTheFreeWidthAndNeverNegatively) {
  const std::string x74(74, 'x'), x75(75, 'x'), x76(76, 'x'), x100(100, 'x');
  const struct {
    const char* label;
    std::string leading, middle, trailing;
    std::string expected;
  } cases[] = {
      // (76 - 3) / 2 = 36
      {"short", "L", "M", "T", std::string(36, ' ') + "L M T\n"},
      // No leading text: only two texts, one blank between them.
      {"no leading", "", "M", "T", std::string(37, ' ') + "M T\n"},
      {"74 wide", "", x74, "", " " + x74 + " \n"},
      {"75 wide rounds down", "", x75, "", x75 + " \n"},
      {"76 wide", "", x76, "", x76 + " \n"},
      {"wider than the page", "L", x100, "T", "L " + x100 + " T\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(renderToString([&](FILE* out) {
                print_centered_title(c.leading.c_str(), c.middle.c_str(), c.trailing.c_str(), out);
              }),
              c.expected);
  }
}

// A 600-character line comes out as a 511-character piece and then the other 89, each indented by
// five blanks with no newline between them; a last line without a newline stays without one.
TEST(AnnotateTest, LongLinesComeOutInIndentedPiecesOf511) {
  testsupport::TempDir dir;
  const std::string file = dir.file("notes");
  writeFile(file, std::string(600, 'x') + "\nshort\nlast without newline");
  EXPECT_EQ(renderToString([&](FILE* out) { annotate(file.c_str(), out); }),
            "Comments:\n     " + std::string(511, 'x') + "     " + std::string(89, 'x') +
                "\n     short\n     last without newline");
}

// The file is found as the state-space directory plus the experiment name and ".parm". The
// 1500-character line checks that the copy has no line-length limit, and the copy follows one
// blank line.
TEST(CopyGlobalsTest, CopiesTheFileUnchangedWhateverItsLineLengths) {
  testsupport::TempDir dir;
  const std::string content = std::string(1500, 'g') + "\n\n  x = 1\ntail";
  writeFile(dir.file("exp.parm"), content);
  const std::string ssg = dir.slash();
  EXPECT_EQ(renderToString([&](FILE* out) {
              copy_globals("sor", "ignored project", ssg.c_str(), "exp", out);
            }),
            "\n" + content);
}

// Sets or clears an environment variable for one test, then puts it back.
class ScopedEnv {
 public:
  // The old value is copied before the change, since setenv or unsetenv can invalidate the pointer
  // getenv returned; a null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Holds the caller's pointer, so the name must outlive the guard, as the string literals used
  // here do.
  const char* name_;
  // Empty when the variable was unset, so the destructor unsets it instead of setting it to "".
  std::optional<std::string> previous_;
};

class AnnotateSplotTest : public testing::Test {
 protected:
  // The notes file sits under the project root in proj/studies/study/int/, built from the project
  // and study names; a line of blanks and a line holding a tab come between first and second.
  void SetUp() override {
    writeFile(root_.file("proj/studies/study/int/notes.txt"),
              "first\n   \n\t\nsecond\nthird\n");
  }
  std::string splot(const char* file, unsigned max_lines) {
    return renderToString(
        [&](FILE* out) { annotate_splot(file, "proj", "study", max_lines, out); });
  }
  testsupport::TempDir root_;
};

// max_lines counts every line read, blank or not: with 3 the lines read are first and the two
// blank ones, so only first is written, and second needs 4.
TEST_F(AnnotateSplotTest, BlankLinesCountButAreNotWritten) {
  ScopedEnv env("DRAV_PROJECT", root_.path().c_str());
  const struct {
    unsigned max_lines;
    const char* expected;
  } cases[] = {
      {0, "Comments:\n"},
      {1, "Comments:\n     first\n"},
      {3, "Comments:\n     first\n"},
      {4, "Comments:\n     first\n     second\n"},
      {99, "Comments:\n     first\n     second\n     third\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_lines);
    EXPECT_EQ(splot("notes.txt", c.max_lines), c.expected);
  }
}

// A missing file does not stop the writer; it writes the full path it tried under the heading.
TEST_F(AnnotateSplotTest, MissingFileNamesThePathItTried) {
  ScopedEnv env("DRAV_PROJECT", root_.path().c_str());
  EXPECT_EQ(splot("gone.txt", 5), "Comments:\n     Could not open comments file:\n     " +
                                       root_.path() + "/proj/studies/study/int/gone.txt\n");
}

// Without DRAV_PROJECT the root is ".", so the same files are found from the working directory and
// the path in the message starts with "./".
TEST_F(AnnotateSplotTest, UnsetProjectRootMeansTheWorkingDirectory) {
  ScopedEnv env("DRAV_PROJECT", nullptr);
  ScopedWorkingDirectory in_root(root_.path());
  EXPECT_EQ(splot("notes.txt", 4), "Comments:\n     first\n     second\n");
  EXPECT_EQ(splot("gone.txt", 4),
            "Comments:\n     Could not open comments file:\n     ./proj/studies/study/int/gone.txt\n");
}

}  // namespace
