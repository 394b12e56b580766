"""Times converting the benchmark tree to UTF-8 and writes its section of the
results.

    convert.py ZSCHECK CORPUS RESULTS.md

The tree of make_corpus.py (400 directories of 50 files), every file made
8-bit: windows-1252 text with the letters and signs that only that code
page has (" – € …"). zscheck converts it with `/V /K /C:windows-1252 /W`;
the reference is the fastest plain loop, iconv per file into a temporary
file and mv over the old one, in one POSIX shell that find hands the names
to in batches. Both get a fresh copy of the tree, written to the disk
before the clock starts (on ext4 a flush of one file would otherwise write
the copy's pages too), and their trees are compared afterwards.

The runs alternate (zscheck, the loop; the loop, zscheck; ...), so that the
load of a shared machine hits both alike; the figure is the median of the
pairs' ratios, with the middle half of them as its spread.

ZSCHECK_CONVERT_PAIRS: pairs to run (default 3). ZSCHECK_CONVERT_DIRS: the
first n directories of the tree only (default all 400), for a quick look.
"""
import hashlib
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import time

PAIRS = int(os.environ.get("ZSCHECK_CONVERT_PAIRS", "3"))
DIRS = int(os.environ.get("ZSCHECK_CONVERT_DIRS", "400"))
TARGET = 3.0  # zscheck at most this many times the loop
HEADING = "## Converting the tree to UTF-8"
LOOP = ("find . -name '*.txt' -exec sh -c 'for f; do iconv -f WINDOWS-1252 -t UTF-8 \"$f\" "
        "> \"$f.tmp\" && mv \"$f.tmp\" \"$f\"; done' sh {} +")
SENTENCES = ["Grüße aus Köln – „Zitat“ für 5 € …\r\n", "Straße, Größe, Übersicht: schön.\r\n",
             "plain ascii text\r\n", "Ärger über Öl – ‚halb‘ • fertig\r\n"]


def make_tree(corpus):
    """The 8-bit copy of the corpus's tree, made once (seeded)."""
    source = os.path.join(corpus, "tree")
    tree = os.path.join(corpus, "tree8bit")
    if os.path.isdir(tree):
        return tree
    rng = random.Random(20261216)
    made = tree + ".new"
    shutil.rmtree(made, ignore_errors=True)
    for directory, _, files in sorted(os.walk(source)):
        target = os.path.join(made, os.path.relpath(directory, source))
        os.makedirs(target, exist_ok=True)
        for name in sorted(files):
            text = "".join(rng.choice(SENTENCES) for _ in range(rng.randint(1, 12)))
            with open(os.path.join(target, name), "wb") as f:
                f.write(SENTENCES[0].encode("cp1252") + text.encode("cp1252"))
    os.rename(made, tree)
    return tree


def fresh_copy(tree, work):
    """A copy of the first DIRS directories of the tree, on the disk."""
    shutil.rmtree(work, ignore_errors=True)
    leaves = [os.path.join(top, sub) for top in sorted(os.listdir(tree))
              for sub in sorted(os.listdir(os.path.join(tree, top)))]
    for leaf in leaves[:DIRS]:
        shutil.copytree(os.path.join(tree, leaf), os.path.join(work, leaf))
    subprocess.run(["sync"], check=True)
    return sum(len(files) for _, _, files in os.walk(work))


def digest(work):
    """The names and contents of the converted tree."""
    h = hashlib.sha256()
    for directory, dirs, files in sorted(os.walk(work)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(directory, name)
            h.update(os.path.relpath(path, work).encode() + b"\0")
            with open(path, "rb") as f:
                h.update(f.read())
    return h.hexdigest()


def timed(command, work, shell):
    subprocess.run(["sync"], check=True)
    start = time.perf_counter()
    done = subprocess.run(command, cwd=work, shell=shell, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed with %d" % (command, done.returncode))
    return elapsed


def replace_section(results, lines):
    """RESULTS.md with this section in place of the one before, at its end."""
    kept = []
    if os.path.exists(results):
        with open(results) as f:
            old = f.read().split("\n")
        skipping = False
        for line in old:
            if line.startswith("## "):
                skipping = line == HEADING
            if not skipping:
                kept.append(line)
    while kept and kept[-1] == "":
        kept.pop()
    with open(results, "w") as f:
        f.write("\n".join(kept + [""] + lines) + "\n")


def main():
    zscheck, corpus, results = sys.argv[1:4]
    tree = make_tree(corpus)
    work = os.path.join(corpus, "convert-work")
    mine = [zscheck, "*.txt", "/V", "/K", "/C:windows-1252", "/W"]
    times = {"zscheck": [], "loop": []}
    digests = set()
    files = 0
    for pair in range(PAIRS):
        order = ["zscheck", "loop"] if pair % 2 == 0 else ["loop", "zscheck"]
        for which in order:
            files = fresh_copy(tree, work)
            if which == "zscheck":
                times[which].append(timed(mine, work, False))
            else:
                times[which].append(timed(LOOP, work, True))
            digests.add(digest(work))
            print("pair %d: %-7s %.1f s" % (pair + 1, which, times[which][-1]), flush=True)
    shutil.rmtree(work, ignore_errors=True)
    if len(digests) != 1:
        sys.exit("zscheck and the loop made different trees")

    ratios = sorted(z / l for z, l in zip(times["zscheck"], times["loop"]))
    median = statistics.median(ratios)
    lines = [HEADING, "",
             "Generated by `bench/convert.sh` on %s (%d cores): %d files in %d directories of "
             "windows-1252 text (the tree of `make_corpus.py`, every file 8-bit), converted by "
             "`zscheck '*.txt' /V /K /C:windows-1252 /W` and by the fastest plain loop, iconv "
             "per file into a temporary file and `mv` over the old one (`%s`). Each run gets a "
             "fresh copy of the tree, flushed to the disk first; both make the same bytes. "
             "zscheck also reads each file twice more (to check it and, just before the rename, "
             "to compare it), verifies the new bytes, keeps mode, owner and extended attributes "
             "and flushes each new file to the disk (fsync), which the loop does not. %d "
             "alternating pairs on a shared machine: the ratio is the median of the pairs', "
             "the spread their lowest and highest."
             % (platform.node(), os.cpu_count(), files, min(DIRS, 400), LOOP, PAIRS), "",
             "| command | min s | median s | max s |", "|---|---:|---:|---:|"]
    for which, name in (("zscheck", "zscheck /K /W"), ("loop", "iconv and mv per file")):
        t = times[which]
        lines.append("| %s | %.1f | %.1f | %.1f |" % (name, min(t), statistics.median(t), max(t)))
    verdict = "met" if median <= TARGET else "missed"
    lines += ["", "zscheck / loop: %.2f (pairs from %.2f to %.2f); target at most %.1f: %s." % (
        median, ratios[0], ratios[-1], TARGET, verdict)]
    replace_section(results, lines)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
