// The refusal of a chain with more than one closed class, naming how many
// there are and their sizes; long lists are summed up after the first ten.
// Shared by the sequential and the distributed solver.
#pragma once

#include <string>
#include <vector>

std::string reducibleChainMessage(const std::vector<int>& class_sizes);
