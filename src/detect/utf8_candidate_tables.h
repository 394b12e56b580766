// The byte classes by which the vector scans find the candidates of
// utf8_facts.h, shared by the AVX2 and the AVX-512 scan.
//
// Each pattern there is at most three bytes long and ends at its candidate.
// Each byte is looked up three times: as the last byte of a pattern (the
// candidate itself), as the byte before it and as the byte two before; each
// lookup gives the set of patterns the byte may stand in at that place, a
// bit per pattern, and a byte is a candidate where the three sets meet. A
// pattern of two bytes takes any byte two before.
//
// Where a lookup reads a byte below 0x80 as the byte 0x80 above it (the
// AVX-512 lookup takes the low seven bits), it does so only for the byte two
// before the candidate; the candidate and the byte before it are looked up
// only where they are 0x80 or above. A match of such an ASCII byte then puts
// a continuation byte right after it, which is not well-formed UTF-8 and
// needs no candidate.
#pragma once

#include <cstdint>

namespace utf8_candidates {

constexpr std::uint8_t kC1Control = 1 << 0;     // C2 80..9F
constexpr std::uint8_t kSurrogate = 1 << 1;     // ED A0..BF
constexpr std::uint8_t kReplacement = 1 << 2;   // EF BF BD
constexpr std::uint8_t kEmbedding = 1 << 3;     // E2 80 AA..AE
constexpr std::uint8_t kIsolate = 1 << 4;       // E2 81 A6..A9
constexpr std::uint8_t kDoubleEncoded = 1 << 5;  // C3 82|83|A2, then C2|C5|C6|CB|E2

constexpr std::uint8_t kTwoBytePatterns = kC1Control | kSurrogate;

// The patterns in which byte b may stand two bytes before the candidate.
constexpr std::uint8_t AsFirst(unsigned b) {
  std::uint8_t bits = kTwoBytePatterns;
  if (b == 0xEF) bits |= kReplacement;
  if (b == 0xE2) bits |= kEmbedding | kIsolate;
  if (b == 0xC3) bits |= kDoubleEncoded;
  return bits;
}

// ... one byte before the candidate.
constexpr std::uint8_t AsSecond(unsigned b) {
  switch (b) {
    case 0xC2: return kC1Control;
    case 0xED: return kSurrogate;
    case 0xBF: return kReplacement;
    case 0x80: return kEmbedding;
    case 0x81: return kIsolate;
    case 0x82: case 0x83: case 0xA2: return kDoubleEncoded;
    default: return 0;
  }
}

// ... as the candidate.
constexpr std::uint8_t AsLast(unsigned b) {
  std::uint8_t bits = 0;
  if (b >= 0x80 && b <= 0x9F) bits |= kC1Control;
  if (b >= 0xA0 && b <= 0xBF) bits |= kSurrogate;
  if (b == 0xBD) bits |= kReplacement;
  if (b >= 0xAA && b <= 0xAE) bits |= kEmbedding;
  if (b >= 0xA6 && b <= 0xA9) bits |= kIsolate;
  if (b == 0xC2 || b == 0xC5 || b == 0xC6 || b == 0xCB || b == 0xE2) bits |= kDoubleEncoded;
  return bits;
}

// A class function as a table of the bytes 0x80 to 0xFF, for a lookup by
// the low seven bits of each byte.
struct HighTable {
  alignas(64) std::uint8_t bytes[128];
};
template <std::uint8_t (*Class)(unsigned)>
constexpr HighTable MakeHighTable() {
  HighTable table{};
  for (unsigned i = 0; i < 128; ++i) table.bytes[i] = Class(0x80 + i);
  return table;
}

// The same classes as two lookups by nibble (16 entries each, for a byte
// shuffle), whose AND gives the class: one by the high nibble, one by the
// low. The patterns are chosen so that each is a product of a set of high
// and a set of low nibbles, but for one: A3 as the byte before a candidate
// counts with 82, 83 and A2, which only hands over a byte more. A byte below
// 0x80 gets no class but as the first byte of two-byte patterns, as above.
struct NibbleTables {
  alignas(16) std::uint8_t high[16];
  alignas(16) std::uint8_t low[16];
};

constexpr std::uint8_t kAll = 0xFF;
constexpr std::uint8_t k2 = kTwoBytePatterns;

inline constexpr NibbleTables kFirstNibbles = {
    // high: 0-7 ASCII, 8-B continuation, C-D two-byte leads, E three-byte, F four-byte
    {k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2,
     k2 | kDoubleEncoded, k2, k2 | kReplacement | kEmbedding | kIsolate, k2},
    // low: 2 for E2, 3 for C3, F for EF
    {k2, k2, k2 | kEmbedding | kIsolate, k2 | kDoubleEncoded, k2, k2, k2, k2, k2, k2, k2, k2, k2,
     k2, k2, k2 | kReplacement},
};

inline constexpr NibbleTables kSecondNibbles = {
    // high: 8 for 80 81 82 83, A for A2, B for BF, C for C2, E for ED
    {0, 0, 0, 0, 0, 0, 0, 0, kEmbedding | kIsolate | kDoubleEncoded, 0, kDoubleEncoded,
     kReplacement, kC1Control, 0, kSurrogate, 0},
    // low: 0 for 80, 1 for 81, 2 for 82 A2 C2, 3 for 83, D for ED, F for BF
    {kEmbedding, kIsolate, kDoubleEncoded | kC1Control, kDoubleEncoded, 0, 0, 0, 0, 0, 0, 0, 0,
     0, kSurrogate, 0, kReplacement},
};

inline constexpr NibbleTables kLastNibbles = {
    // high: 8-9 C1 controls, A-B surrogates' second bytes (and the rest), C and E leads
    {0, 0, 0, 0, 0, 0, 0, 0, kC1Control, kC1Control, kSurrogate | kEmbedding | kIsolate,
     kSurrogate | kReplacement, kDoubleEncoded, 0, kDoubleEncoded, 0},
    // low: every value for the ranges; 6-9 isolates, A-E embeddings, D for BD,
    // 2 5 6 B for the leads C2 C5 C6 CB E2
    {kC1Control | kSurrogate, kC1Control | kSurrogate, kC1Control | kSurrogate | kDoubleEncoded,
     kC1Control | kSurrogate, kC1Control | kSurrogate,
     kC1Control | kSurrogate | kDoubleEncoded,
     kC1Control | kSurrogate | kIsolate | kDoubleEncoded, kC1Control | kSurrogate | kIsolate,
     kC1Control | kSurrogate | kIsolate, kC1Control | kSurrogate | kIsolate,
     kC1Control | kSurrogate | kEmbedding, kC1Control | kSurrogate | kEmbedding | kDoubleEncoded,
     kC1Control | kSurrogate | kEmbedding, kC1Control | kSurrogate | kEmbedding | kReplacement,
     kC1Control | kSurrogate | kEmbedding, kC1Control | kSurrogate},
};

}  // namespace utf8_candidates
