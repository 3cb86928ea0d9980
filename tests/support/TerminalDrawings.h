// What a program drew on a pseudo-terminal as its status line.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace testsupport {

// The texts of the line's drawings ("\r" text "\033[K"), in order.
inline std::vector<std::string> terminalDrawings(const std::string& terminal) {
  std::vector<std::string> found;
  const std::regex drawing("\r([^\r\n\033]+)\033\\[K");
  for (auto it = std::sregex_iterator(terminal.begin(), terminal.end(), drawing);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

}  // namespace testsupport
