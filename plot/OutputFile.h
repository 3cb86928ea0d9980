// Writing an output file whole or not at all.
#pragma once

#include <string>
#include <string_view>

// Writes `content` to `path`. A file (or a name still free) gets a new
// temporary file in its directory, renamed to it only when complete, so that
// it never holds a partial chart; on failure nothing is left under either
// name, and `error` says why. Links are followed, and the file they lead to
// is the one replaced: the links stay. A character device or a FIFO is
// written in place (a FIFO without a reader is refused, not waited for), and
// so is the file that standard output or error already goes to; a directory,
// a block device or a socket is refused.
bool writeWholeFile(const std::string& path, std::string_view content, std::string& error);

// The absolute name, free of links, that a write to `path` lands on (which
// need not exist yet): two outputs with one target would write one file.
// `path` itself when its links cannot be followed.
std::string outputTarget(const std::string& path);
