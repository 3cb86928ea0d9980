/*
 * Builds and throws the std::logic_error that every unserved operation of the failing state level
 * ends in.
 */
#include "support/FailingStateLevel.h"

#include <stdexcept>

namespace testsupport {

void FailingStateLevel::fail(const char* operation) {
  throw std::logic_error(std::string(operation) + " is not served by this state level");
}

}  // namespace testsupport
