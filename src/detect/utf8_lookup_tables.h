// The nibble tables of the lookup-table UTF-8 validation (Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte", 2021), shared by
// the vector implementations that have a byte shuffle.
//
// Every pair of adjacent bytes (the previous one and the current one) is
// looked up three times: by the high nibble of the previous byte, by its low
// nibble and by the high nibble of the current byte. Each lookup gives the
// set of errors that its nibble allows; a pair is wrong where all three agree
// on at least one error bit. The one thing pairs cannot see, whether a
// continuation byte after a continuation byte is the third or fourth byte of
// a sequence, is settled apart from the tables: the pair reports it as
// kTwoContinuations, and that bit must equal "a lead of three or four bytes
// stands two or three bytes back".
//
// Departure from the published tables: the bit for encoded surrogates
// (ED A0..BF) is gone, because this tool counts ED A0 80 to ED BF BF as
// well-formed.
#pragma once

#include <cstdint>

namespace utf8_lookup {

// The error bits, each with the byte pairs it stands for.
constexpr std::uint8_t kTooShort = 1 << 0;       // 11______ then 0_______ or 11______: lead without its continuation
constexpr std::uint8_t kTooLong = 1 << 1;        // 0_______ then 10______: continuation without a lead
constexpr std::uint8_t kOverlong3 = 1 << 2;      // 11100000 100_____: E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;       // 11110100 1001____ or 101_____, and F5..FF then 90..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;      // 1100000_ 10______: C0 or C1 as lead
constexpr std::uint8_t kTooLarge1000 = 1 << 6;   // F5..FF then 1000____
constexpr std::uint8_t kOverlong4 = 1 << 6;      // 11110000 1000____: F0 80..8F (shares the bit; F0 and F5.. differ in the low nibble)
constexpr std::uint8_t kTwoContinuations = 1 << 7;  // 10______ 10______: valid only as third or fourth byte

// The errors that depend on the previous byte's high nibble alone.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

// By the high nibble of the previous byte.
alignas(16) constexpr std::uint8_t kPreviousHigh[16] = {
    // 0_______: ASCII
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    // 10______: continuation
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
    // 1100____: lead of two bytes, C0 and C1 among them
    kTooShort | kOverlong2,
    // 1101____: lead of two bytes
    kTooShort,
    // 1110____: lead of three bytes (no surrogate bit for ED)
    kTooShort | kOverlong3,
    // 1111____: lead of four bytes, and F5..FF
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};

// By the low nibble of the previous byte.
alignas(16) constexpr std::uint8_t kPreviousLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // ____0000: C0, E0, F0
    kCarry | kOverlong2,                            // ____0001: C1
    kCarry,                                         // ____0010
    kCarry,                                         // ____0011
    kCarry | kTooLarge,                             // ____0100: F4
    kCarry | kTooLarge | kTooLarge1000,             // ____0101 and above: F5..FF
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,  // ____1101: ED, no surrogate bit
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};

// By the high nibble of the current byte.
alignas(16) constexpr std::uint8_t kCurrentHigh[16] = {
    // 0_______: ASCII
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    // 1000____
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    // 1001____
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    // 101_____
    kTooLong | kOverlong2 | kTwoContinuations | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kTooLarge,
    // 11______: a lead
    kTooShort, kTooShort, kTooShort, kTooShort,
};

// The largest value each of the last three bytes of a buffer may have when
// no sequence is left open: a lead of four bytes may not stand third from
// the end, one of three or more second from the end, any lead last.
constexpr std::uint8_t kLastThirdMax = 0xF0 - 1;
constexpr std::uint8_t kLastSecondMax = 0xE0 - 1;
constexpr std::uint8_t kLastMax = 0xC0 - 1;

}  // namespace utf8_lookup
