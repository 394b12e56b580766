#!/usr/bin/env python3
"""Writes src/detect/code_page_context.h: for each language in Latin script
that the guess of the code page knows (src/detect/code_page_text.cpp), how
much likelier each ASCII letter, or no letter, stands right before and right
after each of its letters beyond ASCII than before or after any letter of its
words. The guess weighs a reading of a byte as a letter by them: "ä" between
"s" and "t" ("Datensätze") is German, "õ" there ("Datensõtze", the same byte
in ibm850) is no Portuguese, whose "õ" stands before "e" only.

    scripts/code_page_context.py [OUTPUT]

The figures come from Debian's word lists and spelling dictionaries, which
are free and independent of any text the guess is judged on; they are
installed with

    apt-get install wngerman wfrench wspanish witalian wportuguese \\
      wbrazilian wcatalan wgalician-minimos wdutch wswedish wdanish \\
      wnorwegian wpolish myspell-et hunspell-is hunspell-cs hunspell-sk \\
      hunspell-hu hunspell-sl hunspell-hr hunspell-ro hunspell-tools wamerican

(hunspell-tools for unmunch, which spells out the words of a spelling
dictionary from its stems and affixes). Run it again only when a language
or a source is added; the output is committed.

Each word form counts once, whatever its frequency in text: a word list
tells which letters stand beside which, not how often a text uses each
word. For a letter x of a language, the figure for a neighbour c (an ASCII
letter, or none: the start or end of a word, a hyphen, an apostrophe) is
the natural logarithm of P(c beside x) / P(c beside any letter), both over
the language's words, bounded to [LEAST, MOST]. A neighbour beyond ASCII is
left out: which letter it is depends on the code page. "Mixed", text of
many languages, has for P(c beside x) the average over the languages whose
words hold x at least FEWEST times; a language's own P(c beside x) is
smoothed towards that average by SMOOTHING occurrences, so that a letter it
holds in a few words only (Dutch "ç") stands beside what it stands beside
where it is common. A letter that a language's words hold fewer than
FEWEST_OWN times gets no figures of its own (the guess takes those of
"Mixed").

Finnish and Albanian have no such source in Debian: their words are a few
hundred common ones written for this script (scripts/code_page_words/), so
their figures are rougher.

The same words give how likely each ASCII letter follows each, and the end
of a word its last letter (the pairs), with which the guess tells the
language of the ASCII part of a sample: the natural logarithm of
P(next | this), smoothed towards how often each class follows any by
PAIR_SMOOTHING occurrences and bounded below by PAIR_LEAST. The pairs of
English (wamerican), whose words technical text holds in any language,
stand for the ASCII part of text in Cyrillic script.
"""
import math
import os
import subprocess
import sys
import unicodedata

DICT = "/usr/share/dict"
HUNSPELL = "/usr/share/hunspell"
WORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "code_page_words")

# Language (as code_page_text.cpp names it): its sources, each a word list
# (one word a line) or a spelling dictionary (.dic and .aff), and their
# character set.
LANGUAGES = [
    ("German", [("list", "ngerman", "utf-8")]),
    ("French", [("list", "french", "utf-8")]),
    ("Spanish", [("list", "spanish", "utf-8")]),
    ("Italian", [("list", "italian", "utf-8")]),
    ("Portuguese", [("list", "portuguese", "utf-8"), ("list", "brazilian", "utf-8")]),
    ("Catalan", [("list", "catalan", "utf-8")]),
    ("Galician", [("list", "galician-minimos", "utf-8")]),
    ("Dutch", [("list", "dutch", "utf-8")]),
    ("Swedish", [("list", "swedish", "iso-8859-1")]),
    ("Danish", [("list", "danish", "utf-8"), ("list", "bokmaal", "iso-8859-1")]),
    ("Finnish", [("words", "finnish.txt", "utf-8")]),
    ("Estonian", [("hunspell", "et_EE", "iso-8859-15")]),
    ("Icelandic", [("hunspell", "is_IS", "utf-8")]),
    ("Polish", [("list", "polish", "utf-8")]),
    ("Czech", [("hunspell", "cs_CZ", "utf-8")]),
    ("Slovak", [("hunspell", "sk_SK", "utf-8")]),
    ("Hungarian", [("hunspell", "hu_HU", "utf-8")]),
    ("Slovene", [("hunspell", "sl_SI", "iso-8859-2")]),
    ("Croatian", [("hunspell", "hr_HR", "utf-8")]),
    ("Romanian", [("hunspell", "ro_RO", "utf-8")]),
    ("Albanian", [("words", "albanian.txt", "utf-8")]),
]

# The pages in Latin script that the guess names, as Python's codecs call
# them: their letters beyond ASCII are the letters that get figures.
LATIN_PAGES = ["cp1252", "iso8859_15", "cp850", "cp437", "mac_roman", "cp1250", "iso8859_2"]

# The letters of the words in ASCII, for each language and for English,
# whose words technical text holds in any language.
ASCII_ONLY = [("English", [("list", "american-english", "utf-8")])]
PAIR_SMOOTHING = 10.0
PAIR_LEAST = -7.9

SMOOTHING = 200.0
FEWEST = 50
FEWEST_OWN = 10
LEAST = -3.0
MOST = 4.0
# The figures are stored in sixteenths of a natural logarithm.
UNIT = 16

# No letter, then a..z.
CLASSES = 27


HEADER = """//
// The neighbours of letters beyond ASCII in each language in Latin script,
// and the pairs of ASCII letters in the words of each, for the guess of the
// code page (code_page.h).
//
// A byte that is "\u00e4" in one page is "\u00f5" or "\u00e8" in another, and the
// letter's share in some language may fit either reading as well. The ASCII
// letters beside it tell them apart where the shares cannot: German has "\u00e4"
// between "s" and "t" ("Datens\u00e4tze"), Portuguese has "\u00f5" only before "e"
// ("op\u00e7\u00f5es"), and no word of French ends in "\u00e8".
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The classes of a neighbour: no letter (the start or end of a word: a
// space, a sign, a digit, either end of the sample), then a..z in either
// case. A neighbour beyond ASCII has none, as its letter depends on the page.
constexpr int kContextClasses = 27;
constexpr int kNoLetterBeside = 0;

// The figures are natural logarithms in units of 1/kContextUnits.
constexpr double kContextUnits = %(units)d.0;

struct TLetterContext {
  // As TTextLanguage names it (code_page_text.h); "Mixed" for text of many
  // languages, whose figures average those of the languages holding the
  // letter.
  const char* language;
  char32_t letter;  // lower case
  // How much likelier a neighbour of each class stands right before ([0])
  // and right after ([1]) this letter than beside any letter of the
  // language's words.
  std::int8_t beside[2][kContextClasses];
};

inline constexpr TLetterContext kLetterContexts[] = {""" % {"units": UNIT}


ASCII_HEADER = """// How likely each class follows each in the words of each language
// (and of English, whose words technical text holds in every language):
// the natural logarithm of P(next | this) in units of 1/kContextUnits,
// kNoLetterBeside standing for the start and the end of a word.
struct TAsciiPairs {
  const char* language;
  std::int8_t next[kContextClasses][kContextClasses];
};

inline constexpr TAsciiPairs kAsciiPairTables[] = {"""


def page_letters():
    letters = set()
    for codec in LATIN_PAGES:
        for byte in range(0x80, 0x100):
            try:
                char = bytes([byte]).decode(codec)
            except UnicodeDecodeError:
                continue
            if unicodedata.category(char) in ("Lu", "Ll") and \
                    unicodedata.name(char, "").startswith("LATIN"):
                lower = char.lower()
                if len(lower) == 1:
                    letters.add(lower)
    return letters


def words_of(kind, name, charset):
    """The lines of one source, each a word or a few."""
    if kind == "list":
        with open(os.path.join(DICT, name), "rb") as f:
            data = f.read()
    elif kind == "words":
        with open(os.path.join(WORDS, name), "rb") as f:
            data = b"\n".join(f.read().split())
    else:
        dic = os.path.join(HUNSPELL, name + ".dic")
        aff = os.path.join(HUNSPELL, name + ".aff")
        data = subprocess.run(["unmunch", dic, aff], capture_output=True, check=True).stdout
        # Dictionaries whose affixes unmunch cannot spell out give their
        # stems; the first line of a .dic is the number of its entries.
        with open(dic, "rb") as f:
            data += b"\n" + f.read()
    for line in data.decode(charset, "replace").split("\n"):
        line = line.split("/", 1)[0].split("\t", 1)[0].strip()
        if line and not line.isdigit():
            yield line.lower()


def neighbour(char):
    """The class of a neighbour: 0 for no letter, 1..26 for a..z, None for
    a letter beyond ASCII."""
    if "a" <= char <= "z":
        return ord(char) - ord("a") + 1
    if char.isalpha():
        return None
    return 0


def count(language, sources, letters):
    """The neighbours' counts: before and after each letter beyond ASCII,
    and before and after any letter."""
    before = {}
    after = {}
    any_before = [0] * CLASSES
    any_after = [0] * CLASSES
    pairs = [[0] * CLASSES for _ in range(CLASSES)]
    seen = set()
    for kind, name, charset in sources:
        for word in words_of(kind, name, charset):
            if word in seen:
                continue
            seen.add(word)
            padded = " " + word + " "
            classes = [neighbour(c) for c in padded]
            for a, b in zip(classes, classes[1:]):
                if a is not None and b is not None and (a or b):
                    pairs[a][b] += 1
            for i in range(1, len(padded) - 1):
                char = padded[i]
                if not char.isalpha():
                    continue
                left = neighbour(padded[i - 1])
                right = neighbour(padded[i + 1])
                if left is not None:
                    any_before[left] += 1
                if right is not None:
                    any_after[right] += 1
                if char not in letters:
                    continue
                if left is not None:
                    before.setdefault(char, [0] * CLASSES)[left] += 1
                if right is not None:
                    after.setdefault(char, [0] * CLASSES)[right] += 1
    if not seen:
        sys.exit("no words for %s" % language)
    return before, after, any_before, any_after, pairs


def shares(counts):
    total = float(sum(counts))
    return [c / total for c in counts]


def figures(counts, prior, background):
    """The bounded logarithms of the shares of `counts`, smoothed towards the
    shares `prior`, against the shares `background`."""
    total = float(sum(counts))
    out = []
    for c, expected, share in zip(counts, prior, background):
        smoothed = (c + SMOOTHING * expected) / (total + SMOOTHING)
        value = math.log(smoothed / share) if smoothed > 0 and share > 0 else LEAST
        value = min(MOST, max(LEAST, value))
        out.append(int(round(value * UNIT)))
    return out


def next_letters(pairs):
    """For each class, the bounded logarithms of the smoothed shares of the
    classes that follow it."""
    column = [sum(pairs[a][b] for a in range(CLASSES)) for b in range(CLASSES)]
    background = shares(column)
    rows = []
    for a in range(CLASSES):
        total = float(sum(pairs[a]))
        values = []
        for b in range(CLASSES):
            p = (pairs[a][b] + PAIR_SMOOTHING * background[b]) / (total + PAIR_SMOOTHING)
            value = max(PAIR_LEAST, math.log(p)) if p > 0 else PAIR_LEAST
            values.append(int(round(value * UNIT)))
        rows.append(values)
    return rows


def row(values, indent):
    """The values in braces, 14 to a line."""
    parts = ["%d" % v for v in values]
    lines = [", ".join(parts[i:i + 14]) for i in range(0, len(parts), 14)]
    return "{" + (",\n" + " " * (indent + 1)).join(lines) + "}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "src", "detect", "code_page_context.h")
    letters = page_letters()
    entries = []
    sources_used = []
    ascii_rows = []
    for language, sources in ASCII_ONLY:
        pairs = count(language, sources, letters)[4]
        ascii_rows.append((language, next_letters(pairs)))
        sources_used.append("%s: %s" % (language, ", ".join(name for _, name, _ in sources)))
    counted = []
    for language, sources in LANGUAGES:
        before, after, any_before, any_after, pairs = count(language, sources, letters)
        ascii_rows.append((language, next_letters(pairs)))
        counted.append((language, before, after, shares(any_before), shares(any_after)))
        sources_used.append("%s: %s" % (language, ", ".join(
            name + {"hunspell": " (unmunch)", "words": " (scripts/code_page_words/)"}.get(kind, "")
            for kind, name, _ in sources)))
    # Text of many languages: for each letter, the shares of its neighbours
    # averaged over the languages whose words hold it FEWEST times, against
    # the average background.
    mean = lambda rows: [sum(values) / len(rows) for values in zip(*rows)]
    pooled = {}
    for language, before, after, _, _ in counted:
        for letter in before:
            if sum(before[letter]) >= FEWEST and sum(after.get(letter, [])) >= FEWEST:
                pooled.setdefault(letter, []).append((shares(before[letter]),
                                                      shares(after[letter])))
    mixed = {letter: (mean([b for b, _ in rows]), mean([a for _, a in rows]))
             for letter, rows in pooled.items()}
    mixed_before = mean([bg for _, _, _, bg, _ in counted])
    mixed_after = mean([bg for _, _, _, _, bg in counted])
    # Each language's own figures, where its words hold the letter at all,
    # smoothed towards those of the mixed text: a letter that a language
    # holds only in a few words (Dutch "ç") stands beside what it stands
    # beside in the languages that hold it often.
    for language, before, after, bg_before, bg_after in counted:
        for letter in sorted(before):
            if letter not in mixed or sum(before[letter]) < FEWEST_OWN:
                continue
            entries.append((language, letter,
                            figures(before[letter], mixed[letter][0], bg_before),
                            figures(after.get(letter, [0] * CLASSES), mixed[letter][1],
                                    bg_after)))
    for letter in sorted(mixed):
        entries.append(("Mixed", letter,
                        figures([0] * CLASSES, mixed[letter][0], mixed_before),
                        figures([0] * CLASSES, mixed[letter][1], mixed_after)))
    lines = [
        "// Generated by scripts/code_page_context.py from Debian's word lists and spelling",
        "// dictionaries; edit the script, not this file. Sources:",
    ]
    lines += ["//   %s" % s for s in sources_used]
    lines += HEADER.split("\n")
    for language, letter, before, after in entries:
        lines.append('    {"%s", 0x%04X,  // %s' % (language, ord(letter),
                                                  unicodedata.name(letter).lower()))
        lines.append("     {%s," % row(before, 6))
        lines.append("      %s}}," % row(after, 6))
    lines += ["};", ""]
    lines += ASCII_HEADER.split("\n")
    for language, rows in ascii_rows:
        lines.append('    {"%s",' % language)
        lines.append("     {" + (",\n      ".join(row(r, 6) for r in rows)) + "}},")
    lines += ["};", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
