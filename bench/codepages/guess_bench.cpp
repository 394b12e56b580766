// Speed of the guess of the code page (GuessCodePage) on a sample of 1 MiB,
// the most it is given of an 8-bit file, in memory: German text in
// windows-1252 (a few percent of its bytes above 0x7F, so the ASCII runs
// between them are passed over quickly), Russian text in windows-1251 (most
// bytes above 0x7F), and bytes above 0x7F at random (every byte counted, and
// every pair of them different).
//
// Run: build-bench/bench/codepage_bench --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "detect/code_page.h"

namespace {

constexpr std::size_t kSampleSize = std::size_t{1} << 20;

// `text` in `page`, repeated to kSampleSize bytes.
std::vector<std::uint8_t> Sample(TCodePage page, std::u32string_view text) {
  std::vector<std::uint8_t> once;
  for (char32_t c : text) {
    int byte = 0;
    while (byte < 256 && CodePageChar(page, static_cast<std::uint8_t>(byte)) != c) ++byte;
    if (byte == 256) {
      std::fprintf(stderr, "codepage_bench: a character the page lacks\n");
      std::exit(1);
    }
    once.push_back(static_cast<std::uint8_t>(byte));
  }
  std::vector<std::uint8_t> sample;
  while (sample.size() < kSampleSize) sample.insert(sample.end(), once.begin(), once.end());
  sample.resize(kSampleSize);
  return sample;
}

void Run(benchmark::State& state, const std::vector<std::uint8_t>& sample, TCodePage expected) {
  if (GuessCodePage(sample.data(), sample.size()) != expected) {
    state.SkipWithError("the guess names another code page");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(GuessCodePage(sample.data(), sample.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(sample.size()));
}

void GermanWindows1252(benchmark::State& state) {
  static const std::vector<std::uint8_t> sample = Sample(
      TCodePage::kWindows1252,
      U"Die Datei „%s“ konnte nicht geöffnet werden, weil der Ordner schreibgeschützt "
      U"ist. Überprüfen Sie die Zugriffsrechte und versuchen Sie es erneut; für weitere "
      U"Hinweise lesen Sie die Anleitung im Abschnitt über Größe und Maße.\r\n");
  Run(state, sample, TCodePage::kWindows1252);
}

void RussianWindows1251(benchmark::State& state) {
  static const std::vector<std::uint8_t> sample = Sample(
      TCodePage::kWindows1251,
      U"Не удалось открыть файл «%s», потому что папка защищена от записи. Проверьте "
      U"права доступа и повторите попытку; подробности смотрите в руководстве.\r\n");
  Run(state, sample, TCodePage::kWindows1251);
}

void RandomHighBytes(benchmark::State& state) {
  static const std::vector<std::uint8_t> sample = [] {
    std::mt19937 random(42);
    std::vector<std::uint8_t> bytes(kSampleSize);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(0x80 | (random() & 0x7F));
    return bytes;
  }();
  Run(state, sample, TCodePage::kUnknown);
}

BENCHMARK(GermanWindows1252)->Unit(benchmark::kMillisecond);
BENCHMARK(RussianWindows1251)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomHighBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
