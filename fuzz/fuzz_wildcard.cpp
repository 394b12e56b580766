// Wildcard matching against a plain dynamic-programming matcher of the same
// rules. Input: name, a NUL byte, mask (as UTF-16 code units of one byte).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wildcard.h"

namespace {

bool Glob(const std::u16string& n, const std::u16string& m) {
  // can[i][j]: name from i matches mask from j.
  std::vector<std::vector<char>> can(n.size() + 1, std::vector<char>(m.size() + 1, 0));
  can[n.size()][m.size()] = 1;
  for (std::size_t j = m.size(); j-- > 0;) {
    can[n.size()][j] = m[j] == u'*' && can[n.size()][j + 1];
  }
  for (std::size_t i = n.size(); i-- > 0;) {
    for (std::size_t j = m.size(); j-- > 0;) {
      if (m[j] == u'*') {
        can[i][j] = can[i][j + 1] || can[i + 1][j];
      } else {
        can[i][j] = (m[j] == u'?' || m[j] == n[i]) && can[i + 1][j + 1];
      }
    }
  }
  return can[0][0];
}

bool Reference(const std::u16string& name, const std::u16string& mask) {
  if (Glob(name, mask)) return true;
  const std::size_t k = mask.size();
  return k >= 2 && mask[k - 2] == u'.' && mask[k - 1] == u'*' && Glob(name, mask.substr(0, k - 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 400) return 0;
  std::u16string name, mask;
  std::u16string* into = &name;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && into == &name) {
      into = &mask;
      continue;
    }
    // A small alphabet makes matches likely.
    const char16_t c = data[i] % 8 == 0 ? u'*' : data[i] % 8 == 1 ? u'?' : data[i] % 8 == 2 ? u'.'
                                                                                   : u'A' + data[i] % 4;
    into->push_back(c);
  }
  if (WildcardMatch(name, mask) != Reference(name, mask)) __builtin_trap();
  return 0;
}
