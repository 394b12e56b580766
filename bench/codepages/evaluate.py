"""Measures how well zscheck names the code page of 8-bit text.

    evaluate.py GUESS [--speed JSON] [--results RESULTS.md] [--locale DIR] [--peers]

Makes a labelled corpus from the translation catalogues installed under
/usr/share/locale (text by their translators, under free licences): for each
language the msgstr texts of each catalogue, joined by line ends, become one
text. Each text is transcoded into every code page that the guess can name,
where it can be: where the page holds at least 95 % of its messages, those
holding a letter the page lacks left out; typographic signs that a page
lacks are written as their ASCII stand-ins (“ as ", – as -, … as ...), as
a writer in that page would type them. Each page's text is cut at 16, 32, 64, 128, 512 and 4096
bytes; a cut counts only when it holds a byte above 0x7F (pure ASCII is no
8-bit text), and is not UTF-8 (a translator's slip such as "Ã¯" for "ï"
can make a short cut valid UTF-8, which zscheck reports as UTF-8).

GUESS is bench/codepages/guess.cpp built (codepage_guess): it reads the
samples and prints the page it names for each. A name is right when decoding
the sample with it gives exactly the text the true page gives, so ibm850
named for German text in ibm437, or windows-1252 for German text in
iso-8859-15, is right. Prints a table per code page and length (named right,
abstained, named wrong) and the verdict on the targets; with --results it
writes them as a section of that file, keeping the rest. With --peers,
uchardet is asked too, for a column of named right and named wrong by the
same rule (a charset it names that decodes the sample otherwise, or not at
all, is wrong; no answer is neither).
--speed takes the JSON output of codepage_bench (guess_bench.cpp).

Text in code pages that the guess cannot name (Greek, Turkish, DOS Central
European...) is made the same way where this machine has catalogues for
it: no name is right there, unless the page named decodes the sample to the
same text.
"""
import argparse
import codecs
import collections
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

PAGES = [
    ("windows-1252", "cp1252"),
    ("iso-8859-15", "iso8859_15"),
    ("ibm850", "cp850"),
    ("ibm437", "cp437"),
    ("macintosh", "mac_roman"),
    ("windows-1250", "cp1250"),
    ("iso-8859-2", "iso8859_2"),
    ("windows-1251", "cp1251"),
    ("koi8-r", "koi8_r"),
    ("ibm866", "cp866"),
]
CODEC = dict(PAGES)
LENGTHS = [16, 32, 64, 128, 512, 4096]

# Locale directories and the language each stands for; Western and Central
# European languages in Latin letters, and Cyrillic ones.
LANGUAGES = {
    "de": "de", "de_CH": "de", "fr": "fr", "es": "es", "it": "it", "pt": "pt", "pt_BR": "pt",
    "ca": "ca", "gl": "gl", "nl": "nl", "sv": "sv", "da": "da", "nb": "nb", "fi": "fi",
    "et": "et", "is": "is", "sq": "sq", "eu": "eu",
    "pl": "pl", "cs": "cs", "sk": "sk", "hu": "hu", "sl": "sl", "hr": "hr", "ro": "ro",
    "ru": "ru", "uk": "uk", "be": "be", "bg": "bg", "sr": "sr", "mk": "mk",
}

# A text is transcoded into a page that holds at least this share of its
# messages; the others are left out. (A Croatian text cut down to the few
# messages that windows-1252 can hold is no text anyone writes.)
REPRESENTABLE = 0.95

# Signs a page may lack, and what a writer in that page types instead.
STAND_INS = {
    "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u00ab": '"', "\u00bb": '"',
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u2039": "'", "\u203a": "'",
    "\u2013": "-", "\u2014": "-", "\u2010": "-", "\u2011": "-", "\u2212": "-",
    "\u2026": "...", "\u00a0": " ", "\u202f": " ", "\u2009": " ", "\u200b": "",
    "\u00ad": "", "\u2022": "*", "\u00b7": ".", "\u2192": "->", "\u2190": "<-",
    "\u00a9": "(c)", "\u00ae": "(R)", "\u2122": "(TM)", "\u00b4": "'", "\u02bc": "'",
    # Romanian in the 8-bit pages: s and t with cedilla for comma below.
    "\u0219": "\u015f", "\u021b": "\u0163", "\u0218": "\u015e", "\u021a": "\u0162",
}

# Text in code pages the guess does not name: (locale directory, codec).
OTHER_PAGES = [
    ("el", "cp1253"), ("el", "iso8859_7"), ("tr", "cp1254"), ("he", "cp1255"),
    ("ar", "cp1256"), ("lt", "cp1257"), ("lv", "cp1257"), ("pl", "cp852"), ("cs", "cp852"),
    ("hu", "cp852"), ("cs", "mac_latin2"), ("ru", "iso8859_5"), ("ru", "mac_cyrillic"),
    ("uk", "koi8_u"), ("uk", "cp1125"),
]

# The targets: (languages, pages, least share named right) over the samples
# of 128 bytes or more.
TARGETS = [
    (("de", "fr", "es"), ("windows-1252", "ibm850", "macintosh"), 0.95),
    (("ru",), ("windows-1251", "koi8-r", "ibm866"), 0.90),
]

SECTION = "## Code pages of 8-bit text"

MISSES_EXPLAINED = (
    "Why: the guess names a page only where its reading leads every reading that decodes the "
    "sample otherwise by a clear margin. It tells one letter from another that a different "
    "page puts on the same byte by the letter's share in the language the text reads as, by "
    "the ASCII letters right beside it (\"zusätzlich\" in windows-1252 is \"zusõtzlich\" in "
    "ibm850, and Portuguese has \"õ\" only before \"e\"), and by the language of the ASCII "
    "words, from the pairs of their letters. What it leaves unnamed are mostly the catalogues "
    "of iso-codes, lists of the names of countries and languages whose letters come from every "
    "language: there one letter for another (\"Apurinã\" in windows-1252, \"Apurină\" in "
    "windows-1250) is as likely in one page as in the other, so between two readings as text "
    "of many languages such a byte counts little however often it stands; and samples whose "
    "one or two letters beyond ASCII read in another page as another letter or a sign that "
    "could stand there (\"à\" alone as \"Ó\" in ibm850, \"être\" as \"Ûtre\", "
    "\"encontró\" as \"encontr—\" in windows-1252, \"/ø\" for the average as \"/ř\") while "
    "their ASCII words are too few to tell the language firmly: the first 128 bytes of a "
    "catalogue are often options, names and format strings. Naming those would name others "
    "wrong.")

# uchardet's names that Python's codecs spell otherwise.
PEER_CODECS = {"mac-centraleurope": "mac_latin2", "mac-cyrillic": "mac_cyrillic"}


def unescape(text):
    out, i = [], 0
    simple = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b",
              "f": "\f", "v": "\v"}
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            m = re.match(r"[0-7]{1,3}", text[i + 1:])
            if m:
                out.append(chr(int(m.group(0), 8)))
                i += 1 + len(m.group(0))
                continue
        out.append(c)
        i += 1
    return "".join(out)


def catalogue_messages(path):
    """The translated texts of one .mo file, through msgunfmt."""
    po = subprocess.run(["msgunfmt", path], capture_output=True, check=True).stdout
    po = po.decode("utf-8", "replace")
    messages, key, parts, is_header = [], None, [], False

    def flush():
        if key and key.startswith("msgstr") and not is_header:
            text = "".join(parts)
            if text.strip():
                messages.append(text)

    for line in po.split("\n"):
        line = line.strip()
        if not line or line.startswith("#"):
            flush()
            if not line:
                is_header = False
            key, parts = None, []
            continue
        m = re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+"(.*)"$', line)
        if m:
            flush()
            key, parts = m.group(1), [unescape(m.group(2))]
            if key == "msgid":
                is_header = m.group(2) == ""
            continue
        if line.startswith('"') and line.endswith('"'):
            parts.append(unescape(line[1:-1]))
    flush()
    return messages


def transcode(messages, codec):
    """The messages in one code page, those it cannot hold left out; None
    when it cannot hold the text: more than REPRESENTABLE of its messages."""
    out = []
    for message in messages:
        text = "".join(STAND_INS.get(c, c) for c in message)
        try:
            out.append(text.encode(codec))
        except UnicodeEncodeError:
            continue
    if len(out) < REPRESENTABLE * len(messages):
        return None
    return b"\n".join(out)


def is_utf8(data):
    """Whether zscheck would take the bytes for UTF-8 rather than 8-bit text."""
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def cuts(text):
    """The cuts of a text that zscheck would take for 8-bit text."""
    for length in LENGTHS:
        if len(text) < length:
            break
        cut = text[:length]
        if max(cut) >= 0x80 and not is_utf8(cut):
            yield length, cut


def catalogues_of(locale, directory):
    folder = os.path.join(locale, directory, "LC_MESSAGES")
    if not os.path.isdir(folder):
        return
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".mo"):
            continue
        try:
            messages = catalogue_messages(os.path.join(folder, name))
        except subprocess.CalledProcessError:
            continue
        if messages:
            yield name, messages


def make_samples(locale):
    """(language, catalogue, page, length, bytes) for every sample."""
    samples = []
    catalogues = collections.Counter()
    for directory, language in sorted(LANGUAGES.items()):
        for name, messages in catalogues_of(locale, directory):
            catalogues[language] += 1
            for page, codec in PAGES:
                text = transcode(messages, codec)
                if text is not None:
                    samples += [(language, name, page, length, cut) for length, cut in cuts(text)]
    return samples, catalogues


def make_other_samples(locale):
    """(language, catalogue, codec, length, bytes) in pages the guess does not name."""
    samples = []
    for directory, codec in OTHER_PAGES:
        for name, messages in catalogues_of(locale, directory):
            text = transcode(messages, codec)
            if text is not None:
                samples += [(directory, name, codec, length, cut) for length, cut in cuts(text)]
    return samples


def guess(tool, samples):
    data = b"".join(struct.pack("<I", len(s[4])) + s[4] for s in samples)
    out = subprocess.run([tool], input=data, capture_output=True, check=True).stdout
    names = out.decode().split("\n")[:-1]
    if len(names) != len(samples):
        sys.exit("the guess answered %d of %d samples" % (len(names), len(samples)))
    return [None if n == "-" else n for n in names]


def decodes_alike(sample, named, true_codec):
    try:
        return sample.decode(CODEC[named]) == sample.decode(true_codec)
    except UnicodeDecodeError:
        return False


def peer_answers(samples):
    """uchardet's name for each sample (lower case), where it is installed. (enca
    names a single-byte page only when told the language, which the others
    are not, so it is left out.)"""
    answers = {}
    if not shutil.which("uchardet"):
        return answers
    with tempfile.TemporaryDirectory() as where:
        paths = []
        for i, s in enumerate(samples):
            path = os.path.join(where, "%d.txt" % i)
            with open(path, "wb") as f:
                f.write(s[4])
            paths.append(path)
        names = []
        for start in range(0, len(paths), 500):
            out = subprocess.run(["uchardet"] + paths[start:start + 500],
                                 capture_output=True, text=True).stdout
            names += [line.rsplit(": ", 1)[-1].strip().lower() for line in out.splitlines()]
        answers["uchardet"] = names
    return answers


def peer_right(sample, answer, true_codec):
    """True or False where the peer named a charset, None where it named none."""
    if answer in ("", "unknown", "none"):
        return None
    try:
        codec = codecs.lookup(PEER_CODECS.get(answer, answer)).name
    except LookupError:
        return False
    try:
        return sample.decode(codec) == sample.decode(true_codec)
    except UnicodeDecodeError:
        return False


def percent(part, whole):
    return "%.1f" % (100.0 * part / whole) if whole else "-"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("guess")
    parser.add_argument("--results")
    parser.add_argument("--locale", default="/usr/share/locale")
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--speed")
    args = parser.parse_args()

    samples, catalogues = make_samples(args.locale)
    if not samples:
        sys.exit("no translation catalogues under %s" % args.locale)
    names = guess(args.guess, samples)
    peers = peer_answers(samples) if args.peers else {}

    verdicts = []
    for s, name in zip(samples, names):
        if name is None:
            verdicts.append("abstained")
        else:
            verdicts.append("right" if decodes_alike(s[4], name, CODEC[s[2]]) else "wrong")

    lines = [SECTION, "",
             "Generated by `bench/codepages/run.sh`: the guess of the code page of 8-bit text "
             "(`GuessCodePage`) on a corpus made at bench time from the translation catalogues "
             "installed on this machine (`msgunfmt` over `/usr/share/locale/<lang>/LC_MESSAGES/"
             "*.mo`, one text per catalogue, the msgstr texts joined), transcoded into each page "
             "that holds at least 95 % of its messages (the others left out, typographic signs "
             "the page lacks written as ASCII stand-ins) and cut at 16 to 4096 bytes; only cuts "
             "that zscheck takes for 8-bit text count (a byte above 0x7F, and not UTF-8). A name "
             "is right when decoding the sample with it gives exactly the text of the true page; "
             "uchardet's answers are judged by the same rule (an answer that is no charset, or "
             "none, counts as neither).", "",
             "Catalogues per language: " + ", ".join(
                 "%s %d" % (language, n) for language, n in sorted(catalogues.items())) + ".", ""]
    header = "| page | bytes | samples | named right | abstained | named wrong |"
    rule = "|---|---:|---:|---:|---:|---:|"
    if peers:
        for peer in sorted(peers):
            header += " %s right | %s wrong |" % (peer, peer)
            rule += "---:|---:|"
    lines += [header, rule]
    by_cell = collections.defaultdict(list)
    for i, s in enumerate(samples):
        by_cell[(s[2], s[3])].append(i)
    wrong_total = 0
    for page, _ in PAGES:
        for length in LENGTHS:
            cell = by_cell.get((page, length), [])
            if not cell:
                continue
            count = collections.Counter(verdicts[i] for i in cell)
            wrong_total += count["wrong"]
            row = "| %s | %d | %d | %s %% | %s %% | %d |" % (
                page, length, len(cell), percent(count["right"], len(cell)),
                percent(count["abstained"], len(cell)), count["wrong"])
            for peer in sorted(peers):
                judged = [peer_right(samples[i][4], peers[peer][i], CODEC[page]) for i in cell]
                row += " %s %% | %s %% |" % (percent(judged.count(True), len(cell)),
                                             percent(judged.count(False), len(cell)))
            lines.append(row)

    lines += ["", "### Targets", "",
              "| target | samples | named right | met |", "|---|---:|---:|---|"]
    met_all = wrong_total == 0
    lines.append("| named wrong 0 at every length | %d | %d named wrong | %s |" % (
        len(samples), wrong_total, "yes" if wrong_total == 0 else "no"))
    misses = []
    missed_cells = []
    for languages, pages, least in TARGETS:
        for language in languages:
            for page in pages:
                cell = [i for i, s in enumerate(samples)
                        if s[0] == language and s[2] == page and s[3] >= 128]
                right = sum(verdicts[i] == "right" for i in cell)
                met = bool(cell) and right >= least * len(cell)
                met_all = met_all and met
                lines.append("| %s in %s, 128 bytes or more: named right >= %d %% | %d | %s %% "
                             "| %s |" % (language, page, round(least * 100), len(cell),
                                percent(right, len(cell)), "yes" if met else "no"))
                if not met:
                    missed = [i for i in cell if verdicts[i] != "right"]
                    misses += ["%s %s %d %s" % (language, page, samples[i][3], samples[i][1])
                               for i in missed]
                    missed_cells.append((language, page, len(cell), missed))
    lines += ["", "All targets met." if met_all else "Not every target is met."]
    if missed_cells:
        lines += ["", "Where a target is missed, the samples not named right, by what they hold "
                  "beyond ASCII:", "",
                  "| target | not named right | a list of names (iso-codes) | one byte above "
                  "0x7F, once | one such byte value, repeated | other |",
                  "|---|---:|---:|---:|---:|---:|"]
        for language, page, size, missed in missed_cells:
            names = [i for i in missed if samples[i][1].startswith("iso_")]
            rest = [i for i in missed if i not in names]
            high = [[b for b in samples[i][4] if b >= 0x80] for i in rest]
            once = sum(len(h) == 1 for h in high)
            repeated = sum(len(h) > 1 and len(set(h)) == 1 for h in high)
            lines.append("| %s in %s | %d of %d | %d | %d | %d | %d |" % (
                language, page, len(missed), size, len(names), once, repeated,
                len(rest) - once - repeated))
    lines += ["", MISSES_EXPLAINED]

    others = make_other_samples(args.locale)
    if others:
        named = guess(args.guess, others)
        lines += ["", "### Text in code pages the guess does not name", "",
                  "No name is right here unless the page named decodes the sample to the same "
                  "text (Turkish text without its own letters in windows-1254 is windows-1252 "
                  "text).", "",
                  "| language | code page | samples | abstained | named, decodes alike | "
                  "named, decodes otherwise |", "|---|---|---:|---:|---:|---:|"]
        for directory, codec in OTHER_PAGES:
            cell = [i for i, s in enumerate(others) if s[0] == directory and s[2] == codec]
            if not cell:
                continue
            abstained = sum(named[i] is None for i in cell)
            alike = sum(named[i] is not None and decodes_alike(others[i][4], named[i], codec)
                        for i in cell)
            lines.append("| %s | %s | %d | %s %% | %s %% | %s %% |" % (
                directory, codec, len(cell), percent(abstained, len(cell)),
                percent(alike, len(cell)), percent(len(cell) - abstained - alike, len(cell))))

    if args.speed:
        results = [b for b in json.load(open(args.speed))["benchmarks"]
                   if b.get("aggregate_name") == "median"]
        lines += ["", "### Speed", "",
                  "`codepage_bench` (Google Benchmark, medians of 5 repetitions): the guess on "
                  "a sample of 1 MiB in memory, the most it is given of an 8-bit file. The "
                  "load average when this was written: %.1f on %d cores (other work slows the "
                  "wall time most)." % (os.getloadavg()[0], os.cpu_count()), "",
                  "| sample | wall ms | CPU ms | MiB/s (CPU) |", "|---|---:|---:|---:|"]
        for b in results:
            cpu = b["cpu_time"] if b["time_unit"] == "ms" else b["cpu_time"] / 1e6
            real = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
            lines.append("| %s | %.2f | %.2f | %.0f |" % (
                b["run_name"], real, cpu, 1000.0 / cpu))
    text = "\n".join(lines) + "\n"
    print(text)
    wrong = [(samples[i], names[i]) for i in range(len(samples)) if verdicts[i] == "wrong"]
    for s, name in wrong:
        print("named wrong: %s %s in %s, %d bytes, named %s: %r" % (
            s[0], s[1], s[2], s[3], name, s[4][:80]), file=sys.stderr)
    for m in misses:
        print("target missed by: " + m, file=sys.stderr)

    if args.results:
        old = open(args.results).read() if os.path.exists(args.results) else ""
        start = old.find(SECTION)
        if start < 0:
            new = old.rstrip("\n") + "\n\n" + text
        else:
            end = old.find("\n## ", start + len(SECTION))
            new = old[:start] + text + ("\n" + old[end + 1:] if end >= 0 else "")
        with open(args.results, "w") as f:
            f.write(new)


if __name__ == "__main__":
    main()
