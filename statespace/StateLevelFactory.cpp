// Building the state level from the command line (-G directory, -E name).
#include <cstdio>
#include <string>

#include "base/OptionScan.h"
#include "statespace/BaseStateLevel.h"
#include "statespace/FlatStateLevel.h"

BaseStateLevel* BaseStateLevel::createStateLevelObject(int argc, char** argv) {
  std::string directory;
  std::string experiment;
  scanOptions(argc, argv, "G:E:", [&](int letter, const char* value) {
    if (letter == 'G') directory = value;
    if (letter == 'E') experiment = value;
    return true;
  });
  // The directory is expected to end with a slash; nothing is inserted.
  const std::string base = directory + experiment;
  if (base.empty()) {
    std::fputs("ERROR: no FlatStateLevel file provided.\n", stdout);
    std::fflush(stdout);
    return nullptr;
  }
  return new FlatStateLevel(base);
}
