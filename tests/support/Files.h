// Whole-file reading and writing for tests; a file that cannot be read or
// written throws, so that a broken fixture never passes as empty text.
#pragma once

#include <string>

namespace testsupport {

std::string readFile(const std::string& path);
// Creates missing parent directories.
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

}  // namespace testsupport
