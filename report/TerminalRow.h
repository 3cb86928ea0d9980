// The width of a terminal, and text cut to fit one of its rows. A status
// line rewritten in place with a carriage return must never wrap: the erase
// sequence clears only the row the cursor is on, so a wrapped line would
// leave its first rows behind on every redraw.
#pragma once

#include <string>

// Columns of the terminal behind `fd`, asked anew on every call (the user
// may resize the window at any time); 0 when `fd` is no terminal or the
// terminal does not say.
int terminalColumns(int fd);

// `text` (plain ASCII: one byte is one column) cut to leave the last column
// of a row of `columns` free, since some terminals wrap as soon as a
// character lands there. A width of 0 (unknown) is taken as 80.
std::string fitTerminalRow(const std::string& text, int columns);

// The longest text a row of `columns` holds by the rule above.
int terminalRowRoom(int columns);
