"""Runs the comparison of bench/compare.sh and writes the results table.

    compare.py ZSCHECK FLOOR CORPUS RESULTS.md

Whole-process times with hyperfine (warm page cache, 2 warm-up runs, at
least ZSCHECK_BENCH_RUNS runs, default 7); peak RSS with GNU time. zscheck
runs with its output redirected and answers N to its question. FLOOR is
bench/floor.c built: it only reads the same files, with one reader thread
and with two. Where zscheck has the /T switch, it also runs with /T:1 (one
reader); ZSCHECK_BASELINE names an older zscheck to hold /T:1 against.

The facts that /P and /J gather (file_facts.h) are timed apart, in
alternating pairs (the plain run, then the run with facts, again and again),
so that a load that comes and goes on a shared machine hits both alike:
the median of the pairs' ratios and its spread (the middle half of the
pairs). With ZSCHECK_BASELINE, the plain run is held against the baseline's
the same way.
"""
import json
import os
import platform
import shutil
import resource
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("ZSCHECK_BENCH_RUNS", "7"))
CASES = ["ascii", "utf8", "badend", "latin1", "tree"]
CASE_TEXT = {
    "ascii": "256 MiB ASCII",
    "utf8": "256 MiB UTF-8, ~3 % multi-byte",
    "badend": "256 MiB UTF-8, invalid last byte",
    "latin1": "256 MiB Latin-1, first non-ASCII at 100",
    "tree": "tree of 20,000 small files",
}
# The ratio to cat (find | xargs cat for the tree) that the default run is to
# meet, by case: first the serial targets, then those that need more than
# one reader (two on this project's test machine).
CAT_TARGETS = {"ascii": 1.3, "utf8": 1.5, "badend": 1.5, "latin1": 0.1, "tree": 0.5}
PARALLEL_CAT_TARGETS = {"ascii": 0.7, "utf8": 0.85, "tree": 0.15}
SPEEDUP_OVER_SERIAL = 1.7  # the default run against /T:1, on the tree
WITHIN_FLOOR = 1.15  # the default run against the floor with two readers, on the tree
SERIAL_NOT_SLOWER = 1.05  # /T:1 against the baseline zscheck, every case
WHOLE_FILE_PEERS = {"isutf8"}  # the peers that, like zscheck, read the whole file
NO_FLOOR = {"latin1"}  # decided after its first chunk: reading the whole file says nothing
# The run with every fact (/P:8 /J:file) against the plain run, by case, and
# the plain run against the baseline zscheck's: medians of alternating pairs.
FACTS_TARGETS = {"ascii": 1.15, "utf8": 1.15, "tree": 1.10}
NOT_SLOWER_THAN_BASELINE = 1.03
PAIRS = int(os.environ.get("ZSCHECK_BENCH_PAIRS", "21"))
# A run of a few milliseconds, most of it starting the process, varies by
# as much as the difference looked for: five times the pairs.
QUICK_CASES = {"latin1"}
QUICK_PAIRS_FACTOR = 5


def commands(case, zscheck, baseline, floor, answer, log):
    """(key, name, command) triples; cat first, as every ratio is to it. The
    single-file commands run without a shell (hyperfine -N, standard input
    /dev/null, so zscheck's question is answered by the end of its input:
    nothing is opened, as with N); the tree needs pipelines and runs every
    command through the shell. Keys name the rows the targets use."""
    if case == "tree":
        find = "find . -name '*.txt' -print0 | xargs -0 "
        run = "%s /V%s /E:%s <%s >/dev/null"
        rows = [("cat", "find | xargs cat", find + "cat >/dev/null"),
                ("zscheck", "zscheck /V", run % (zscheck, "", log, answer)),
                ("serial", "zscheck /V /T:1", run % (zscheck, " /T:1", log, answer))]
        if baseline:
            rows.append(("baseline", "baseline zscheck /V", run % (baseline, "", log, answer)))
        reads = "-m '*.txt' . >/dev/null"
        return rows + [
            ("floor1", "floor, 1 reader", "%s -t 1 %s" % (floor, reads)),
            ("floor2", "floor, 2 readers", "%s -t 2 %s" % (floor, reads)),
            ("isutf8", "isutf8", find + "isutf8 >/dev/null 2>&1 || true"),
            ("file", "file --mime-encoding", find + "file --mime-encoding >/dev/null")]
    rows = [("cat", "cat", "cat big.txt"),
            ("zscheck", "zscheck", "%s /E:%s" % (zscheck, log)),
            ("serial", "zscheck /T:1", "%s /T:1 /E:%s" % (zscheck, log))]
    if baseline:
        rows.append(("baseline", "baseline zscheck", "%s /E:%s" % (baseline, log)))
    if case not in NO_FLOOR:
        rows += [("floor1", "floor, 1 reader", "%s -t 1 big.txt" % floor),
                 ("floor2", "floor, 2 readers", "%s -t 2 big.txt" % floor)]
    return rows + [("isutf8", "isutf8", "isutf8 big.txt"),
                   ("file", "file --mime-encoding", "file --mime-encoding big.txt"),
                   ("uchardet", "uchardet", "uchardet big.txt"),
                   ("enca", "enca", "enca -L none big.txt")]


def alternate(commands, cwd, pairs):
    """Runs the commands one after the other, `pairs` times over (after one
    warm-up round); returns each one's wall times and processor times (user
    and system, of the process and its threads) in ms, in order."""
    wall = [[] for _ in commands]
    cpu = [[] for _ in commands]
    with open(os.devnull, "wb") as sink:
        for round_ in range(pairs + 1):
            for k, command in enumerate(commands):
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                start = time.perf_counter()
                subprocess.run(command, shell=True, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=sink, stderr=sink)
                elapsed = time.perf_counter() - start
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                if round_ > 0:
                    wall[k].append(elapsed * 1000)
                    cpu[k].append((after.ru_utime - before.ru_utime + after.ru_stime -
                                   before.ru_stime) * 1000)
    return wall, cpu


def paired_ratio(before, after):
    """The median of the pairs' ratios after / before, and the middle half of
    them (the first and the third quartile)."""
    ratios = sorted(b / a for a, b in zip(before, after))
    quartiles = statistics.quantiles(ratios, n=4)
    return statistics.median(ratios), quartiles[0], quartiles[2]


def measure_pairs(zscheck, baseline, corpus, scratch):
    """The facts against the plain run, and the plain run against the
    baseline's, in alternating pairs; rows as dicts."""
    log = os.path.join(scratch, "zscheck.log")
    json_file = os.path.join(scratch, "facts.jsonl")
    rows = []
    for case in CASES:
        cwd = os.path.join(corpus, case)
        walk = " /V" if case == "tree" else ""
        plain = "%s%s /E:%s" % (zscheck, walk, log)
        runs = [("plain", plain)]
        if case in FACTS_TARGETS:
            runs += [("check", "%s%s /P:8" % (zscheck, walk)),
                     ("facts", "%s%s /P:8 /J:%s" % (zscheck, walk, json_file)),
                     ("facts-out", "%s%s /P:8 /J:-" % (zscheck, walk))]
        if baseline:
            runs.append(("baseline", "%s%s /E:%s" % (baseline, walk, log)))
        pairs = PAIRS * (QUICK_PAIRS_FACTOR if case in QUICK_CASES else 1)
        wall, cpu = alternate([command for _, command in runs], cwd, pairs)
        keys = [key for key, _ in runs]
        wall, cpu = dict(zip(keys, wall)), dict(zip(keys, cpu))
        for key in keys[1:]:
            # The plain run is the one judged against the baseline.
            first, second = ("baseline", "plain") if key == "baseline" else ("plain", key)
            median, low, high = paired_ratio(wall[first], wall[second])
            cpu_median, cpu_low, cpu_high = paired_ratio(cpu[first], cpu[second])
            rows.append({"case": case, "key": key, "ratio": median, "low": low, "high": high,
                         "cpu": cpu_median, "cpu_low": cpu_low, "cpu_high": cpu_high,
                         "first": statistics.median(wall[first]),
                         "second": statistics.median(wall[second])})
    return rows


def has_reader_switch(zscheck, scratch):
    """Whether this zscheck knows /T: one that does not shows its help for
    the unknown switch and exits 0 without scanning, so the switch counts as
    known only when a run with /T:1 wrote its log with the one file in it."""
    where = os.path.join(scratch, "probe")
    os.makedirs(where)
    with open(os.path.join(where, "probe.txt"), "w") as f:
        f.write("probe\n")
    log = os.path.join(scratch, "probe.log")
    done = subprocess.run([zscheck, "/T:1", "/E:" + log], cwd=where, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    shutil.rmtree(where)
    if not os.path.exists(log):
        return False
    with open(log, "rb") as f:
        scanned = b"probe.txt" in f.read()
    os.remove(log)
    return scanned and b"Syntax:" not in done.stdout


def peak_rss_kib(command, cwd, scratch):
    report = os.path.join(scratch, "rss")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, "sh", "-c", command], cwd=cwd,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1])


def process_start_ms():
    out = tempfile.mktemp(suffix=".json")
    subprocess.run(["hyperfine", "-N", "--warmup", "5", "--runs", "50", "--export-json", out,
                    "--style", "none", "/bin/true"], check=True, stdout=subprocess.DEVNULL)
    data = json.load(open(out))["results"][0]
    os.remove(out)
    return min(data["times"]) * 1000


def measure(zscheck, baseline, floor, corpus, scratch, reader_switch):
    """Times every command of every case; returns the rows as dicts, the
    /T:1 rows without figures where zscheck has no /T."""
    answer = os.path.join(scratch, "answer")
    with open(answer, "w") as f:
        f.write("n")
    log = os.path.join(scratch, "zscheck.log")
    rows = []
    for case in CASES:
        cwd = os.path.join(corpus, case)
        cmds = [(k, n, c) for k, n, c in commands(case, zscheck, baseline, floor, answer, log)
                if c.startswith("find") or shutil.which(c.split()[0])]
        timed = [row for row in cmds if row[0] != "serial" or reader_switch]
        out = os.path.join(scratch, case + ".json")
        args = ["hyperfine", "--warmup", "2", "--min-runs", str(RUNS), "--export-json", out,
                "--style", "none", "--ignore-failure"]
        if case != "tree":
            args.append("-N")
        for _, name, command in timed:
            args += ["-n", name, command]
        subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        results = {r["command"]: r for r in json.load(open(out))["results"]}
        cat = min(results[cmds[0][1]]["times"])
        for key, name, command in cmds:
            row = {"case": case, "key": key, "name": name, "available": name in results}
            if row["available"]:
                r = results[name]
                row.update(min=min(r["times"]), median=r["median"],
                           ratio=min(r["times"]) / cat, rss=peak_rss_kib(command, cwd, scratch))
            rows.append(row)
    return rows


def find(rows, case, key):
    """The row of `key` in `case` if it was timed, else None."""
    for row in rows:
        if row["case"] == case and row["key"] == key and row["available"]:
            return row
    return None


def judge(rows, true_ms, reader_switch, baseline):
    """The lines of the targets table and the reasons for the targets missed."""
    lines = ["| case | target | measured | met |", "|---|---|---|---|"]
    missed = []

    def target(case, text, measured, met):
        lines.append("| %s | %s | %s | %s |" % (CASE_TEXT[case], text, measured,
                                              "yes" if met else "no"))

    def not_available(case, text, why):
        lines.append("| %s | %s | not available | %s |" % (CASE_TEXT[case], text, why))

    def why(case, allowed_ms, mine_ms):
        """The reason a time target is missed, where the figures show one."""
        if allowed_ms < true_ms:
            return ("%s: the target allows %.2f ms for the whole run, less than starting "
                    "`/bin/true` takes (%.2f ms); zscheck needs %.2f ms, %.2f ms above that "
                    "start. The file is decided within its first chunk, so what is timed is "
                    "starting a process, not reading." % (CASE_TEXT[case], allowed_ms, true_ms,
                                                          mine_ms, mine_ms - true_ms))
        return "%s: allowed %.2f ms, measured %.2f ms." % (CASE_TEXT[case], allowed_ms, mine_ms)

    def floor_says(case, limit):
        """What the floor with two readers shows about a target of `limit` x cat."""
        f1, f2 = find(rows, case, "floor1"), find(rows, case, "floor2")
        if not f1 or not f2:
            return ""
        text = (" Reading alone takes %.2f ms with one reader and %.2f ms with two (%.2f x "
                "cat)" % (f1["min"] * 1000, f2["min"] * 1000, f2["ratio"]))
        if f2["ratio"] > limit:
            return text + ", so even the floor with two readers misses this target here."
        return text + "."

    serial_note = "" if reader_switch else (
        " This zscheck has no /T switch: it reads every file on one thread.")
    for case in CASES:
        mine = find(rows, case, "zscheck")
        name = CASE_TEXT[case]
        limit = CAT_TARGETS[case]
        target(case, "at most %.1f x cat" % limit, "%.3f x" % mine["ratio"],
               mine["ratio"] <= limit)
        if mine["ratio"] > limit:
            missed.append(why(case, limit * mine["min"] / mine["ratio"] * 1000, mine["min"] * 1000))
        if case in PARALLEL_CAT_TARGETS:
            limit = PARALLEL_CAT_TARGETS[case]
            met = mine["ratio"] <= limit
            target(case, "at most %.2f x cat" % limit, "%.3f x" % mine["ratio"], met)
            if not met:
                cat_ms = mine["min"] / mine["ratio"] * 1000
                missed.append("%s: allowed %.2f ms (%.2f x cat's %.2f ms), measured %.2f ms "
                              "(%.2f x).%s%s" % (name, limit * cat_ms, limit, cat_ms,
                                                 mine["min"] * 1000, mine["ratio"],
                                                 floor_says(case, limit), serial_note))
        if case == "tree":
            serial = find(rows, case, "serial")
            text = "at least %.1f x faster than /T:1" % SPEEDUP_OVER_SERIAL
            if serial:
                speedup = serial["min"] / mine["min"]
                target(case, text, "%.3f x" % speedup, speedup >= SPEEDUP_OVER_SERIAL)
                if speedup < SPEEDUP_OVER_SERIAL:
                    f1, f2 = find(rows, case, "floor1"), find(rows, case, "floor2")
                    floor_gain = (" The floor gains %.2f x from a second reader." %
                                  (f1["min"] / f2["min"]) if f1 and f2 else "")
                    missed.append("%s: the default run takes %.2f ms, /T:1 %.2f ms (%.2f x; "
                                  "%.1f x asked).%s" % (name, mine["min"] * 1000,
                                                        serial["min"] * 1000, speedup,
                                                        SPEEDUP_OVER_SERIAL, floor_gain))
            else:
                not_available(case, text, "no /T in this zscheck")
            floor2 = find(rows, case, "floor2")
            if floor2:
                ratio = mine["min"] / floor2["min"]
                target(case, "at most %.2f x the floor with 2 readers" % WITHIN_FLOOR,
                       "%.3f x" % ratio, ratio <= WITHIN_FLOOR)
                if ratio > WITHIN_FLOOR:
                    missed.append("%s: allowed %.2f ms (%.2f x the floor's %.2f ms with two "
                                  "readers), measured %.2f ms.%s" % (
                                      name, WITHIN_FLOOR * floor2["min"] * 1000, WITHIN_FLOOR,
                                      floor2["min"] * 1000, mine["min"] * 1000, serial_note))
        if baseline:
            serial, old = find(rows, case, "serial"), find(rows, case, "baseline")
            text = "/T:1 at most %.2f x the baseline zscheck" % SERIAL_NOT_SLOWER
            if serial and old:
                ratio = serial["min"] / old["min"]
                target(case, text, "%.3f x" % ratio, ratio <= SERIAL_NOT_SLOWER)
                if ratio > SERIAL_NOT_SLOWER:
                    missed.append("%s: /T:1 takes %.2f ms, the baseline %.2f ms (%.2f x)." % (
                        name, serial["min"] * 1000, old["min"] * 1000, ratio))
            else:
                not_available(case, text, "no /T in this zscheck")
        peers = [r for r in rows if r["case"] == case and r["key"] in WHOLE_FILE_PEERS
                 and r["available"]]
        if peers:
            need = 1.8 if case == "tree" else 3.0
            speedup = peers[0]["min"] / mine["min"]
            target(case, "at least %.1f x faster than isutf8" % need, "%.3f x" % speedup,
                   speedup >= need)
            if speedup < need:
                missed.append(why(case, peers[0]["min"] / need * 1000, mine["min"] * 1000))
        target(case, "peak RSS at most 16 MiB", "%d KiB" % mine["rss"], mine["rss"] <= 16384)
    return lines, missed


# The sections that other benchmarks write into the same file, kept as they
# stand when this one is written anew.
OTHER_SECTIONS = [
    "## Code pages of 8-bit text", "## Cold cache", "## Converting the tree to UTF-8"]


def other_sections(results):
    kept, keeping = [], False
    if os.path.exists(results):
        with open(results) as f:
            for line in f.read().split("\n"):
                if line.startswith("## "):
                    keeping = line in OTHER_SECTIONS
                if keeping:
                    kept.append(line)
    return "\n".join(kept).strip("\n")


PAIR_TEXT = {"check": "plain, then /P:8",
             "facts": "plain, then /P:8 /J:file",
             "facts-out": "plain, then /P:8 /J:-",
             "baseline": "baseline, then plain"}


def judge_pairs(pair_rows):
    """The lines of the table of paired runs, with their targets, and the
    reasons for the targets missed. The targets hold the wall times; the
    processor times show how much of a difference is work and how much the
    machine's."""
    lines = ["| case | compared | first ms | second ms | wall ratio | middle half | "
             "processor ratio | middle half | target | met |",
             "|---|---|---:|---:|---:|---|---:|---|---|---|"]
    missed = []
    for row in pair_rows:
        case, key = row["case"], row["key"]
        limit = {"facts": FACTS_TARGETS.get(case), "baseline": NOT_SLOWER_THAN_BASELINE}.get(key)
        met = "" if limit is None else ("yes" if row["ratio"] <= limit else "no")
        lines.append("| %s | %s | %.1f | %.1f | %.3f | %.3f to %.3f | %.3f | %.3f to %.3f | %s | %s |"
                     % (CASE_TEXT[case], PAIR_TEXT[key], row["first"], row["second"], row["ratio"],
                        row["low"], row["high"], row["cpu"], row["cpu_low"], row["cpu_high"],
                        "" if limit is None else "at most %.2f" % limit, met))
        if met == "no":
            missed.append("%s: %s: median ratio %.3f, allowed %.2f; the middle half of the pairs "
                          "lies between %.3f and %.3f (processor time: %.3f)." % (
                              CASE_TEXT[case], PAIR_TEXT[key], row["ratio"], limit, row["low"],
                              row["high"], row["cpu"]))
    return lines, missed


def main():
    zscheck, floor, corpus, results = sys.argv[1:5]
    baseline = os.environ.get("ZSCHECK_BASELINE", "")
    scratch = tempfile.mkdtemp()
    reader_switch = has_reader_switch(zscheck, scratch)
    load_before = os.getloadavg()[0]
    rows = measure(zscheck, baseline, floor, corpus, scratch, reader_switch)
    load_between = os.getloadavg()[0]
    pair_rows = measure_pairs(zscheck, baseline, corpus, scratch)
    load_after = os.getloadavg()[0]
    shutil.rmtree(scratch)
    true_ms = process_start_ms()

    lines = ["# Benchmark results", "",
             "Generated by `bench/compare.sh` on %s (%d cores). Whole-process times from hyperfine: "
             "minimum and median of at least %d runs after 2 warm-up runs, warm page cache; "
             "peak RSS from GNU time. Single files are timed without a shell, the tree (whose "
             "reference is a pipeline) with one for every command. zscheck runs with output "
             "redirected and opens nothing at the end; \"zscheck\" is its default run, \"/T:1\" "
             "the run with one reader. Every ratio is to `cat` reading the same bytes (for the "
             "tree `find | xargs cat`). The floor is `bench/floor.c`: it walks the tree with "
             "readdir and reads each file through a 256 KiB buffer (open, fstat, read, close) "
             "and nothing else, with one reader or with two reader threads fed by the walking "
             "thread; a single file it reads with two readers in two ranges with pread. "
             "`file`, `uchardet` and `enca` read only a prefix of a file, so only `isutf8` is a "
             "whole-file peer; like zscheck it stops at the first byte that is not UTF-8. Every "
             "time includes starting the process (`/bin/true` takes %.1f ms here). The machine "
             "may be running other work: compare figures within one run only. Its load average "
             "(one minute) was %.1f at the start, %.1f after the table below and %.1f after the "
             "pairs." % (platform.node(), os.cpu_count(), RUNS, true_ms, load_before, load_between,
                         load_after)]
    if not reader_switch:
        lines += ["", "This zscheck has no /T switch (a run with /T:1 shows the help and scans "
                  "nothing), so the /T:1 rows and the targets that need them are not available."]
    if baseline:
        lines += ["", "The baseline zscheck is `%s`." % baseline]
    else:
        lines += ["", "No baseline zscheck was given (ZSCHECK_BASELINE), so /T:1 is not held "
                  "against an earlier version here."]
    lines += ["", "| case | command | min ms | median ms | min / cat | peak RSS KiB |",
              "|---|---|---:|---:|---:|---:|"]
    for row in rows:
        if row["available"]:
            lines.append("| %s | %s | %.1f | %.1f | %.2f | %d |" % (
                CASE_TEXT[row["case"]], row["name"], row["min"] * 1000, row["median"] * 1000,
                row["ratio"], row["rss"]))
        else:
            lines.append("| %s | %s | not available | | | |" % (CASE_TEXT[row["case"]],
                                                                 row["name"]))
    table, missed = judge(rows, true_ms, reader_switch, baseline)
    lines += ["", "## Targets", ""] + table
    pair_table, pair_missed = judge_pairs(pair_rows)
    missed += pair_missed
    lines += ["", "## Facts and the baseline, in alternating pairs", "",
              "Each command of a case ran %d times in turn with the others (%d times for the "
              "Latin-1 file, whose run takes a few milliseconds), after one round to "
              "warm up, timed from Python, starting the process included: the wall time, and "
              "the processor time (user and system) of the process. \"/P:8\" gathers the "
              "facts of file_facts.h that the check uses (all but the code page, which no line "
              "of the check names) and writes no log; \"/P:8 /J:file\" gathers every fact and "
              "writes a JSON record per file, over the file the run before wrote; \"/P:8 "
              "/J:-\" writes them to standard output, which is discarded, so that the file "
              "system's share shows; \"plain\" writes the log. Each ratio is the median of the "
              "pairs' ratios (second / first), so that a load that comes and goes hits both "
              "runs of a pair alike; the middle half of the pairs shows how far the machine "
              "spread them. The first and second columns are median wall times."
              % (PAIRS, PAIRS * QUICK_PAIRS_FACTOR),
              ""] + pair_table
    if missed:
        lines += ["", "## Why targets are missed", ""] + ["- " + m for m in missed]
    # The sections that bench/codepages/run.sh, bench/cold.sh and
    # bench/convert.sh write stay as they stand.
    others = other_sections(results)
    text = "\n".join(lines) + "\n" + ("\n" + others + "\n" if others else "")
    with open(results, "w") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
