/*
 * Reads the terminal's width through the window-size ioctl and cuts a line to the room that width
 * leaves.
 */
#include "report/TerminalRow.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace {

constexpr int kUnknownWidth = 80;

}  // namespace

int terminalColumns(int fd) {
  struct winsize size {};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int terminalRowRoom(int columns) {
  const int width = columns > 0 ? columns : kUnknownWidth;
  // 120 columns give 119, 0 gives 79, and 1 gives 1, never 0.
  return width > 1 ? width - 1 : 1;
}

std::string fitTerminalRow(const std::string& text, int columns) {
  const std::size_t room = static_cast<std::size_t>(terminalRowRoom(columns));
  return text.size() <= room ? text : text.substr(0, room);
}
