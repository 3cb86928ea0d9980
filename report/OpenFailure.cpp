/*
 * Ends a run at an unopenable output, printing the path and errno's text first.
 */
#include "report/OpenFailure.h"

#include <cstring>

#include "report/ReportHelpers.h"

void fatal_open_error(FILE* out, const char* message, const std::string& path, int error) {
  std::fprintf(stderr, "can't open '%s': %s\n", path.c_str(), std::strerror(error));
  std::fflush(stderr);
  fatal_error(out, message);
}
