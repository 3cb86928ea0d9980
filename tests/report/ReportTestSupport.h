// Shared by the report tests: capture what a writer puts on a stream, and
// run code from another working directory.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

std::string renderToString(const std::function<void(FILE*)>& write);

class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& dir);
  ~ScopedWorkingDirectory();

 private:
  std::filesystem::path previous_;
};
