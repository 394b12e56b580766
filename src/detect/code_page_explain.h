// How GuessCodePage (code_page.h) came to its answer, for the benchmark in
// bench/codepages/ and for tuning the guess: the score of the sample read in
// each code page, per byte beyond ASCII, and the language each reading reads
// best as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The best page and how far it leads the closest page that decodes the
// sample otherwise; the languages the ASCII letters point to most; then one
// line per code page, "ruled out" where a byte rules the page out.
std::string ExplainCodePageGuess(const std::uint8_t* data, std::size_t size);
