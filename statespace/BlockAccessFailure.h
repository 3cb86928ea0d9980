// The ways block access ends the run: each throws a RunEnd with its message,
// its stream and exit status 1.
#pragma once

// A sub-matrix traversal of a range that is not one block of the storage,
// or begun before the block storage exists.
[[noreturn]] void fail_block_access();

// A second request to build the block storage, when the line storage it
// would be built from is gone.
[[noreturn]] void fail_block_rebuild();

// A line access (row, column, all entries, a range of lines, a switch of
// orientation) once the block storage has replaced the per-line arrays.
[[noreturn]] void fail_line_access();

// A partition request for fewer than one block.
[[noreturn]] void fail_block_count(int requested_blocks);
