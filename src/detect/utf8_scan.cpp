// DetectUtf8 hands every buffer to the fastest implementation this
// processor can run. The processor is asked once, the first time.
#include "detect/utf8_scan.h"

#include "detect/utf8_kernels.h"

namespace {

std::vector<TUtf8Kernel> MakeKernelList() {
  std::vector<TUtf8Kernel> kernels = {
      {"scalar", DetectUtf8Scalar, true},
      {"portable", DetectUtf8Portable, true},
  };
#ifdef ZSCHECK_HAVE_X86_KERNELS
  // The compiler's own processor check also asks whether the operating
  // system saves the 256- and 512-bit registers, not only whether the
  // instructions exist. The AVX-512 scan also asks for VBMI, which it does
  // not use, to leave out the first AVX-512 processors (see utf8_avx512.cpp).
  __builtin_cpu_init();
  kernels.push_back({"sse2", DetectUtf8Sse2, true});
  kernels.push_back({"avx2", DetectUtf8Avx2, __builtin_cpu_supports("avx2") != 0});
  kernels.push_back({"avx512", DetectUtf8Avx512,
                     __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")});
#endif
  return kernels;
}

TUtf8ScanFunction ChooseFastest() {
  const std::vector<TUtf8Kernel>& kernels = Utf8Kernels();
  for (auto k = kernels.rbegin(); k != kernels.rend(); ++k) {
    if (k->usable) return k->scan;
  }
  return DetectUtf8Scalar;
}

}  // namespace

const std::vector<TUtf8Kernel>& Utf8Kernels() {
  static const std::vector<TUtf8Kernel> kernels = MakeKernelList();
  return kernels;
}

TUtf8ScanResult DetectUtf8(const std::uint8_t* data, std::size_t size) {
  static const TUtf8ScanFunction fastest = ChooseFastest();
  return fastest(data, size);
}
