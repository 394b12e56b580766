// Speed of each implementation of the UTF-8 scan in memory, no I/O: one
// 256 MiB buffer per kind of text, every implementation this processor runs
// over each, reported in bytes per second.
//
// The texts: pure ASCII; German UTF-8 (about 3 % of the characters take two
// or three bytes); CJK UTF-8 (mostly three-byte characters); Latin-1 whose
// first byte of 0x80 or above stands at offset 100, which times the early
// stop; and the German UTF-8 with one invalid byte at the very end, which
// times a full scan that fails. "read" is the floor: the C library's memchr
// looking for a byte that none of the texts holds (FE), which reads the
// buffer as fast as the library can. "facts-" names the scans with facts
// (utf8_facts.h), which also hand over the bytes the facts look at; these
// texts hold none, so what is timed is the test for them.
//
// Run: build/bench/zscheck_kernels_bench --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "detect/utf8_facts.h"
#include "detect/utf8_kernels.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t{256} << 20;
constexpr std::size_t kPatternSize = std::size_t{1} << 20;

enum class TextKind { kAscii, kGerman, kCjk, kLatin1, kErrorAtEnd };

struct TextInfo {
  TextKind kind;
  const char* name;
  TUtf8ScanResult expected;
};

const TextInfo kTexts[] = {
    {TextKind::kAscii, "ascii", usAsciiOnly},
    {TextKind::kGerman, "german_utf8", usUtf8},
    {TextKind::kCjk, "cjk_utf8", usUtf8},
    {TextKind::kLatin1, "latin1", usOther},
    {TextKind::kErrorAtEnd, "error_at_end", usOther},
};

void AppendUtf8(std::string& text, unsigned c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// About 1 MiB of text of the kind, ending at a character boundary. Words of
// random letters with spaces and line ends; German sprinkles in umlauts,
// sharp s and the odd quotation mark or euro sign (three bytes).
std::string MakePattern(TextKind kind) {
  std::mt19937 random(7);
  std::string text;
  const unsigned german[] = {0xE4, 0xF6, 0xFC, 0xDF, 0xC4, 0xD6, 0xDC, 0x201E, 0x201C, 0x20AC};
  const unsigned latin1[] = {0xE4, 0xF6, 0xFC, 0xDF, 0xC4, 0xD6, 0xDC};
  while (text.size() < kPatternSize) {
    const unsigned roll = random() % 1000;
    if (roll < 150) {
      text += roll < 10 ? '\n' : ' ';
      continue;
    }
    switch (kind) {
      case TextKind::kAscii:
        text += static_cast<char>('a' + random() % 26);
        break;
      case TextKind::kGerman:
      case TextKind::kErrorAtEnd:
        // 3 % of all characters, counting blanks.
        if (roll < 180) {
          AppendUtf8(text, german[random() % (roll < 152 ? 10 : 7)]);
        } else {
          text += static_cast<char>('a' + random() % 26);
        }
        break;
      case TextKind::kCjk:
        if (roll < 200) {
          text += static_cast<char>(roll < 175 ? ',' : '.');
        } else {
          AppendUtf8(text, 0x4E00 + random() % (0x9FFF - 0x4E00));
        }
        break;
      case TextKind::kLatin1:
        if (roll < 180) {
          text += static_cast<char>(latin1[random() % 7]);
        } else {
          text += static_cast<char>('a' + random() % 26);
        }
        break;
    }
  }
  return text;
}

// The 256 MiB buffer of one text kind. Only one is held at a time: the
// benchmarks run text after text, and each kind is made once.
const std::vector<std::uint8_t>& TextBuffer(const TextInfo& info) {
  static std::vector<std::uint8_t> buffer;
  static const TextInfo* current = nullptr;
  if (current == &info) return buffer;
  buffer.assign(kBufferSize, ' ');
  std::string pattern = MakePattern(info.kind);
  if (info.kind == TextKind::kLatin1) {
    // ASCII up to offset 100, then Latin-1 text.
    std::string ascii = MakePattern(TextKind::kAscii);
    pattern.replace(0, 100, ascii, 0, 100);
    pattern[100] = static_cast<char>(0xE4);
  }
  std::size_t p = 0;
  for (; kBufferSize - p >= pattern.size(); p += pattern.size()) {
    std::memcpy(buffer.data() + p, pattern.data(), pattern.size());
  }
  if (info.kind == TextKind::kErrorAtEnd) buffer.back() = 0xFF;
  current = &info;
  return buffer;
}

void ScanBenchmark(benchmark::State& state, const TextInfo& info, TUtf8ScanFunction scan) {
  const std::vector<std::uint8_t>& buffer = TextBuffer(info);
  if (scan(buffer.data(), buffer.size()) != info.expected) {
    state.SkipWithError("wrong result");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan(buffer.data(), buffer.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.size()));
}

void CountCandidates(void* context, std::ptrdiff_t, std::uint64_t bits) {
  *static_cast<std::uint64_t*>(context) += static_cast<std::uint64_t>(__builtin_popcountll(bits));
}

void FactsBenchmark(benchmark::State& state, const TextInfo& info, TUtf8FactsScanFunction scan) {
  const std::vector<std::uint8_t>& buffer = TextBuffer(info);
  std::uint64_t candidates = 0;
  const TCandidateSink sink = {CountCandidates, &candidates};
  std::size_t reported = 0;
  if (scan(buffer.data(), buffer.size(), sink, reported) != info.expected) {
    state.SkipWithError("wrong result");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan(buffer.data(), buffer.size(), sink, reported));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.size()));
}

void ReadFloor(benchmark::State& state, const TextInfo& info) {
  const std::vector<std::uint8_t>& buffer = TextBuffer(info);
  if (std::memchr(buffer.data(), 0xFE, buffer.size()) != nullptr) {
    state.SkipWithError("the text holds FE");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(buffer.data(), 0xFE, buffer.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const TUtf8Kernel& kernel : Utf8Kernels()) {
    if (!kernel.usable) std::fprintf(stderr, "the %s scan is left out: the processor lacks it\n", kernel.name);
  }
  for (const TextInfo& text : kTexts) {
    benchmark::RegisterBenchmark((std::string(text.name) + "/read").c_str(), ReadFloor, text)
        ->Unit(benchmark::kMillisecond);
    for (const TUtf8Kernel& kernel : Utf8Kernels()) {
      if (!kernel.usable) continue;
      benchmark::RegisterBenchmark((std::string(text.name) + "/" + kernel.name).c_str(),
                                   ScanBenchmark, text, kernel.scan)
          ->Unit(benchmark::kMillisecond);
    }
    for (const TUtf8FactsKernel& kernel : Utf8FactsKernels()) {
      if (!kernel.usable) continue;
      benchmark::RegisterBenchmark((std::string(text.name) + "/facts-" + kernel.name).c_str(),
                                   FactsBenchmark, text, kernel.scan)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
