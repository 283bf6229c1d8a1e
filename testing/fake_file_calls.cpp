/*
 * Cuts each logged call at its first parenthesis, keeping the order; an entry without one stays
 * whole.
 */
#include "testing/fake_file_calls.h"

namespace tessark::test_support {

std::vector<std::string> CallNames(const std::vector<std::string>& calls) {
  std::vector<std::string> names;
  names.reserve(calls.size());
  for (const std::string& call : calls) names.push_back(call.substr(0, call.find('(')));
  return names;
}

}  // namespace tessark::test_support
