/*
 * Captures what a writer puts on a stream by writing to a temporary file and reading it back into
 * a string, and switches the working directory for one scope, restoring it on destruction.
 */
#include "ReportTestSupport.h"

#include <stdexcept>

std::string renderToString(const std::function<void(FILE*)>& write) {
  FILE* stream = std::tmpfile();
  if (stream == nullptr) throw std::runtime_error("no temporary file");
  write(stream);
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, stream)) > 0;) text.append(block, n);
  std::fclose(stream);
  return text;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() { std::filesystem::current_path(previous_); }
