// Names the code page of each sample that bench/codepages/evaluate.py hands
// over on standard input (each a 4-byte little-endian length and the bytes),
// one line each: the name GuessCodePage gives, or "-" where it abstains.
//
//   codepage_guess < samples
//   codepage_guess --explain FILE...   how the guess judged each file
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "detect/code_page.h"
#include "detect/code_page_explain.h"

namespace {

int Explain(int count, char** files) {
  for (int i = 0; i < count; ++i) {
    std::ifstream in(files[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "codepage_guess: cannot read %s\n", files[i]);
      return 1;
    }
    const std::vector<std::uint8_t> sample((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    const char* name = CodePageName(GuessCodePage(sample.data(), sample.size()));
    std::printf("%s: %s\n%s", files[i], name ? name : "-",
                ExplainCodePageGuess(sample.data(), sample.size()).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--explain") == 0) return Explain(argc - 2, argv + 2);
  std::vector<std::uint8_t> sample;
  unsigned char length[4];
  while (std::fread(length, 1, 4, stdin) == 4) {
    const std::uint32_t size = length[0] | length[1] << 8 | length[2] << 16 |
                               static_cast<std::uint32_t>(length[3]) << 24;
    sample.resize(size);
    if (size != 0 && std::fread(sample.data(), 1, size, stdin) != size) {
      std::fprintf(stderr, "codepage_guess: a sample ends early\n");
      return 1;
    }
    const char* name = CodePageName(GuessCodePage(sample.data(), sample.size()));
    std::printf("%s\n", name ? name : "-");
  }
  return 0;
}
