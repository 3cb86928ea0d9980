// Where an output path really leads: an output that is a symbolic link is
// written at the file the link names, as a plain open for writing would, so
// that replacing the file by rename keeps the link.
#pragma once

#include <string>

// `path` with its last component followed through symbolic links, also
// through a chain of them and to a file that does not exist yet (a dangling
// link is where the file will be created). The directories on the way are
// left to the kernel. A path that is no link comes back unchanged. Empty
// when the chain does not end (a loop): no file can be written there.
std::string followOutputLinks(const std::string& path);
