#include "platform/wildcard.h"

#include "platform/directory.h"
#include "platform/text.h"

namespace {

// Iterative glob with single-star backtracking: on a mismatch, retry from the
// last "*" with one more character swallowed. Linear in practice and never
// worse than name length times mask length.
bool Glob(std::u16string_view name, std::u16string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::u16string_view::npos, starName = 0;
  while (n < name.size()) {
    // "*" first: a name may itself hold a "*" (POSIX), which must not turn
    // the wildcard into a literal.
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (starMask != std::u16string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

bool WildcardMatch(std::u16string_view upperName, std::u16string_view upperMask) {
  if (Glob(upperName, upperMask)) return true;
  // The system treats the "." of a trailing ".*" as "a dot, or the end of the
  // name", which is what makes "*.*" and "name.*" find names without a dot.
  const std::size_t n = upperMask.size();
  return n >= 2 && upperMask[n - 2] == u'.' && upperMask[n - 1] == u'*' &&
         Glob(upperName, upperMask.substr(0, n - 2));
}

namespace platform {

bool NameMatchesMask(const std::u16string& name, const std::u16string& mask) {
  return WildcardMatch(UpperCase(name), UpperCase(mask));
}

}  // namespace platform
