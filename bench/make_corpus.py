"""Generates the benchmark corpus (seeded, so every run measures the same bytes).

    make_corpus.py DIR
    make_corpus.py DIR --cold

DIR/tree/      about 20,000 small files of every kind in nested directories
DIR/ascii/     one 256 MiB file of pure ASCII
DIR/utf8/      one 256 MiB file of German-like UTF-8, about 3 % multi-byte characters
DIR/badend/    the same UTF-8 with one invalid byte at the very end
DIR/latin1/    256 MiB of Latin-1 text, its first non-ASCII byte at offset 100
DIR/coldtree/  (--cold only) 50,000 files of every kind in 500 directories,
               1.1 GB in all, for runs on a cold page cache (bench/cold.sh)
"""
import os
import random
import sys

SIZE = 256 << 20


def write_big(path, block, size=SIZE, tail=b""):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "wb") as f:
        written = 0
        while written < size - len(tail):
            piece = block[: size - len(tail) - written]
            f.write(piece)
            written += len(piece)
        f.write(tail)


def german_block(rng):
    words = ["Zeichen", "Datei", "prüfen", "Größe", "Übersicht", "schön", "Straße", "und", "der",
             "die", "das", "Verzeichnis", "Ergebnis", "Text", "läuft", "öffnen", "Ärger", "gut",
             "ist", "ein", "eine", "mit", "von", "nicht", "auch", "auf", "sich", "werden", "wird",
             "Programm", "Format", "Liste", "Zeile", "Ende", "Anfang", "alle", "oder", "wenn",
             "dann", "noch", "nach", "bei", "aus", "zum", "Inhalt", "Speicher", "Wert", "Name",
             "Zeit", "Jahr", "Tag", "Woche", "Monat", "heute", "morgen", "immer", "wieder", "hier",
             "dort", "schnell", "langsam", "neu", "alt", "klein", "lang", "kurz", "hoch", "weit"]
    out = []
    length = 0
    while length < 1 << 20:
        out.append(rng.choice(words) + (" " if rng.random() > 0.1 else ".\r\n"))
        length += len(out[-1])
    return "".join(out).encode("utf-8")


def cold_tree(root, rng):
    """50,000 files of 1 to 43 KiB: more than a page cache that is dropped
    keeps, and as many files as a large repository."""
    tree = os.path.join(root, "coldtree")
    if os.path.isdir(tree):
        return
    text = german_block(rng)
    kinds = [lambda n: text[:n], lambda n: text[:n].decode("utf-8").encode("latin-1", "replace"),
             lambda n: b"plain ascii text\r\n" * (n // 18), lambda n: b"\xef\xbb\xbf" + text[:n]]
    total = 0
    for a in range(500):
        d = os.path.join(tree, "d%03d" % a)
        os.makedirs(d)
        for c in range(100):
            size = rng.randint(1, 43) << 10
            data = rng.choice(kinds)(size)
            with open(os.path.join(d, "f%02d.txt" % c), "wb") as f:
                f.write(data)
            total += len(data)
    print("coldtree: 50000 files, %.2f GB" % (total / 1e9))


def main():
    root = sys.argv[1]
    rng = random.Random(20261215)
    if sys.argv[2:] == ["--cold"]:
        cold_tree(root, rng)
        return
    ascii_block = (b"The quick brown fox jumps over the lazy dog. 0123456789\r\n" * 20000)
    write_big(os.path.join(root, "ascii", "big.txt"), ascii_block)
    utf8 = german_block(rng)
    share = sum(1 for b in utf8 if b >= 0xC0) / len(utf8.decode("utf-8"))
    write_big(os.path.join(root, "utf8", "big.txt"), utf8)
    write_big(os.path.join(root, "badend", "big.txt"), utf8, tail=b"\xff")
    latin1 = b"a" * 100 + b"\xe4" + utf8.decode("utf-8").encode("latin-1")
    write_big(os.path.join(root, "latin1", "big.txt"), latin1)

    tree = os.path.join(root, "tree")
    if not os.path.isdir(tree):
        kinds = [b"plain ascii text\r\n" * 20, "grüße aus köln\r\n".encode() * 20,
                 b"\xef\xbb\xbfmit BOM\r\n" * 5, b"\xff\xfeU\x00n\x00i\x00", b"{\\rtf1\\ansi x}",
                 "latin-1 grüße\r\n".encode("latin-1") * 10, b""]
        count = 0
        for a in range(20):
            for b in range(20):
                d = os.path.join(tree, "d%02d" % a, "e%02d" % b)
                os.makedirs(d)
                for c in range(50):
                    with open(os.path.join(d, "f%02d.txt" % c), "wb") as f:
                        f.write(rng.choice(kinds) * rng.randint(1, 8))
                    count += 1
        print("tree: %d files" % count)
    print("corpus ready in %s (UTF-8 multi-byte share %.1f %%)" % (root, share * 100))


if __name__ == "__main__":
    main()
