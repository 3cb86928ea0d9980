// Comparing whole output texts: where two texts part, and the parts of a
// report that change from run to run.
#pragma once

#include <string>

namespace testsupport {

// Empty when the texts are equal; otherwise the first line where they part,
// both versions of it, and "<end>" for a text that has run out.
std::string firstDifference(const std::string& expected, const std::string& actual);

// Replaces the value of each line that carries a time stamp ("Started: ",
// "Finished: ") or a measured time ("Computation Time (seconds): ", "User Time
// (seconds): ", "System Time (seconds): ") by "<masked>". A value of the wrong
// shape (not a clock time, not a number) stays as it is, so that the
// comparison shows it.
std::string maskVolatile(const std::string& text);

// True for a clock time as the C library writes it: "Sat Dec 12 09:05:00
// 2026", without the newline.
bool isClockTime(const std::string& text);

}  // namespace testsupport
