// Every way loading a state space can fail, as a table shared by the
// in-process test of the sequential reader and the test that runs both
// solvers on the same files: what the files hold, and the message, stream
// and position line the run must end with.
#pragma once

#include <string>

#include "StateSpaceFixture.h"
#include "support/ExpectedTexts.h"
#include "support/RunEndCapture.h"

using testsupport::To;

using expected::kArmCorrupt;
using expected::kDeterministic;
using expected::kMissingRow;
using expected::kOneState;
using expected::kVarCorrupt;

struct BadFileCase {
  const char* what;
  const char* arm;  // null: no .arm file
  const char* var;  // null: no .var file
  // When set, loading succeeds, the .arm file is then replaced by this text
  // and the first column request re-reads it.
  const char* arm_after_load;
  To to;
  const char* text;  // "@" stands for the .arm path
  bool det = false;
  // The line saying where, "@" for the file's path; null: only its shape is
  // checked (every corruption and missing-row end has one).
  const char* where = nullptr;
  // A record continues on the next line: the distributed solver, which
  // splits the files between processes at line ends, refuses the file for
  // that before it meets the fault.
  bool record_over_lines = false;
};

inline const BadFileCase kBadStateSpaceCases[] = {
    {"deterministic marker", kThreeStateArm, "", nullptr, To::Out, kDeterministic, true},
    {"marker checked before the matrix", nullptr, nullptr, nullptr, To::Out, kDeterministic, true},
    {"no .arm file", nullptr, "", nullptr, To::Out, "Error reading file @.\n", false,
     "  cannot open @.arm: No such file or directory\n"},
    {"one state", "1 1\n1 2 1.0 0\n", "", nullptr, To::Err, kOneState},
    {"one state, whatever follows", "1 1 junk", "", nullptr, To::Err, kOneState},
    {"no states", "1 0\n", "", nullptr, To::Err, kArmCorrupt},
    {"negative state count", "1 -4\n1 0\n", "", nullptr, To::Err, kArmCorrupt},
    {"empty file", "", "", nullptr, To::Err, kArmCorrupt},
    {"header not numbers", "one 3\n", "", nullptr, To::Err, kArmCorrupt},
    {"row 3 absent", "1 4\n1 0\n2 0\n4 0\n3 0\n", "", nullptr, To::Out, kMissingRow, false,
     "  in @.arm, line 4, at \"4\": expected row number 3\n"},
    {"rows out of order", "1 2\n2 0\n1 0\n", "", nullptr, To::Out, kMissingRow},
    {"row number overflows", "1 2\n99999999999 0\n2 0\n", "", nullptr, To::Err, kArmCorrupt},
    {"ends before the last closing 0", "1 2\n1 2 1.0 0\n2 1 1.0", "", nullptr, To::Err,
     kArmCorrupt},
    {"ends inside an entry", "1 2\n1 2", "", nullptr, To::Err, kArmCorrupt, false,
     "  in @.arm, line 2, at the end of the file: expected a finite rate that is not negative\n"},
    {"rate not a number", "1 2\n1 2 x 0\n2 0\n", "", nullptr, To::Err, kArmCorrupt, false,
     "  in @.arm, line 2, at \"x\": expected a finite rate that is not negative\n"},
    {"negative rate off the diagonal", "1 2\n1 2 -1.0 0\n2 1 1.0 0\n", "", nullptr, To::Err,
     kArmCorrupt, false,
     "  in @.arm, line 2, at \"-1.0\": expected a finite rate that is not negative\n"},
    {"rate overflows", "1 2\n1 2 1.0 0\n2 1 1e999 0\n", "", nullptr, To::Err, kArmCorrupt,
     false, "  in @.arm, line 3, at \"1e999\": expected a finite rate that is not negative\n"},
    {"infinite rate on the diagonal", "1 2\n1 1 -1e400 2 1.0 0\n2 1 1.0 0\n", "", nullptr,
     To::Err, kArmCorrupt, false, "  in @.arm, line 2, at \"-1e400\": expected a finite rate\n"},
    {"exponent without digits", "1 2\n1 2 1e 0\n2 0\n", "", nullptr, To::Err, kArmCorrupt},
    {"column glued to text", "1 2\n1 2x 1.0 0\n2 0\n", "", nullptr, To::Err, kArmCorrupt},
    // A position shows the whole token, also on the header's last line.
    {"junk glued to the state count", "1 3;\n1 2 0.5 0\n2 1 2.0 0\n3 1 4.0 0\n", "", nullptr,
     To::Err, kArmCorrupt, false, "  in @.arm, line 1, at \"3;\": expected a row number\n"},
    {"row number glued to the state count", "1 2-1 2 1.0 0\n2 1 1.0 0\n", "", nullptr, To::Out,
     kMissingRow, false, "  in @.arm, line 1, at \"2-1\": expected row number 1\n"},
    {"column above n", "1 2\n1 3 1.0 0\n2 0\n", "", nullptr, To::Err, kArmCorrupt, false,
     "  in @.arm, line 2, at \"3\": expected a column number from 1 to 2, or 0 to end the row\n"},
    {"negative column", "1 2\n1 -1 1.0 0\n2 0\n", "", nullptr, To::Err, kArmCorrupt},
    {"more states than the file holds", "1 2000000000\n1 0\n2 0\n", "", nullptr, To::Err,
     kArmCorrupt},
    {"no .var file", kThreeStateArm, nullptr, nullptr, To::Err, kVarCorrupt},
    {"value not a number", kThreeStateArm, "A 1 x 1\n", nullptr, To::Err, kVarCorrupt},
    {"record cut short", kThreeStateArm, "A B 1 0.5 1.5 2.0\n", nullptr, To::Err, kVarCorrupt},
    {"state number not a number", kThreeStateArm, "A 1 1 1 x 1 1\n", nullptr, To::Err, kVarCorrupt},
    {"first state above n", kThreeStateArm, "A 4 1 1\n", nullptr, To::Err, kVarCorrupt},
    {"first state 0", kThreeStateArm, "A 0 1 1\n", nullptr, To::Err, kVarCorrupt},
    {"first state negative", kThreeStateArm, "A -1 1 1\n", nullptr, To::Err, kVarCorrupt},
    {"later state above n", kThreeStateArm, "A 1 1 1 9 1 1\n", nullptr, To::Err, kVarCorrupt,
     false, "  in @.var, line 1, at \"9\": expected a state number from 1 to 3\n"},
    {"reward sum overflows", kThreeStateArm, "A\n1 1e308\n 1e308\n", nullptr, To::Err,
     kVarCorrupt, false, "  in @.var, line 3, at \"1e308\": expected rewards whose sum is finite\n",
     true},
    // Names become plot file names in the solver directory.
    {"name leaves the solver directory", kThreeStateArm, "a/../../escaped\n1 0 1\n", nullptr,
     To::Err, kVarCorrupt, false,
     "  the performance variable name \"a/../../escaped\" contains '/'\n"},
    // A name is also one field of the comma-separated results.
    {"name with a comma", kThreeStateArm, "a,b\n1 0 1\n", nullptr, To::Err, kVarCorrupt, false,
     "  the performance variable name \"a,b\" contains ',', which would split its column in the "
     ".csv results\n"},
    {"name with a double quote", kThreeStateArm, "say\"hi\"\n1 0 1\n", nullptr, To::Err,
     kVarCorrupt, false,
     "  the performance variable name \"say\"hi\"\" contains '\"', which would open a quoted "
     "field in the .csv results\n"},
    {"name with a control character", kThreeStateArm, "A\x01" "B\n1 0 1\n", nullptr, To::Err,
     kVarCorrupt, false,
     "  the performance variable name \"A\x01" "B\" contains a control character\n"},
    {"name given twice", kThreeStateArm, "busy idle busy\n1 0 1 0 1 0 1\n", nullptr, To::Err,
     kVarCorrupt, false, "  the performance variable name \"busy\" is given more than once\n"},
    {"later state overflows", kThreeStateArm, "A 1 1 1 4294967298 1 1\n", nullptr, To::Err,
     kVarCorrupt},
    {"switch: file removed", kThreeStateArm, "", "", To::Err, kArmCorrupt},
    {"switch: file truncated", kThreeStateArm, "", "1 3\n1 2 0.5 3", To::Err, kArmCorrupt},
    {"switch: a row renumbered", kThreeStateArm, "", "1 3\n1 2 0.5 3 1.25 0\n3 0\n", To::Out,
     kMissingRow},
    {"switch: more entries in a column than counted", kThreeStateArm, "",
     "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 2 1.0 1 9.0 0\n", To::Err, kArmCorrupt},
    {"switch: fewer entries than counted", kThreeStateArm, "",
     "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 0\n", To::Err, kArmCorrupt},
    {"switch: column out of range", kThreeStateArm, "",
     "1 3\n1 2 0.5 3 1.25 0\n2 1 2.0 0\n3 1 4.0 7 1.0 0\n", To::Err, kArmCorrupt},
};

inline std::string withPath(std::string text, const std::string& path) {
  const std::size_t at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, path);
  return text;
}

// Writes the files of `c` as `base` + ".arm", ".var", ".det" (those it has)
// and ".pvtype" (no PVs).
inline void writeBadStateSpace(const BadFileCase& c, const std::string& base) {
  if (c.arm != nullptr) testsupport::writeFile(base + ".arm", c.arm);
  if (c.var != nullptr) testsupport::writeFile(base + ".var", c.var);
  if (c.det) testsupport::writeFile(base + ".det", "");
  testsupport::writeFile(base + ".pvtype", "Version:1\nNumPV:0\n");
}
