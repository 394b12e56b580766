"""Cold-cache runs of zscheck and the floor program; see bench/cold.sh.

    cold.py ZSCHECK FLOOR TREE CORPUS RESULTS.md

Every run starts after `sync` and dropping the page cache, so that every
file and directory is read from the device. The commands take turns, the
first of each round moving on by one, so that a device or a host that slows
down for a while hits all of them alike. A second part times zscheck's
default against a baseline on warm runs, in pairs.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = int(os.environ.get("ZSCHECK_COLD_ROUNDS", "5"))
WARM_PAIRS = int(os.environ.get("ZSCHECK_WARM_PAIRS", "15"))
SECTION = "## Cold cache"


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def timed(command, cwd):
    """Wall seconds of one run."""
    start = time.monotonic()
    completed = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.monotonic() - start
    if completed.returncode not in (0, 1):
        raise SystemExit("%s failed with %d" % (command, completed.returncode))
    return wall


def peak_rss(command, cwd):
    """Peak RSS in KiB, by GNU time."""
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + command, cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return int(open(out.name).read().split()[-1])


def spread(values):
    ordered = sorted(values)
    return "%.2f–%.2f" % (ordered[0], ordered[-1])


def main():
    zscheck, floor, tree, corpus, results = sys.argv[1:6]
    log = os.path.join(tempfile.gettempdir(), "zscheck-cold.log")
    commands = [
        ("zscheck (default)", [zscheck, "*", "/V", "/E:" + log]),
        ("zscheck /T:1", [zscheck, "*", "/V", "/E:" + log, "/T:1"]),
        ("zscheck /T:16", [zscheck, "*", "/V", "/E:" + log, "/T:16"]),
        ("floor, 1 reader", [floor, "-t", "1", "-m", "*", "."]),
        ("floor, 2 readers", [floor, "-t", "2", "-m", "*", "."]),
        ("floor, 16 readers", [floor, "-t", "16", "-m", "*", "."]),
    ]
    times = {name: [] for name, _ in commands}
    for round_ in range(ROUNDS):
        order = commands[round_ % len(commands):] + commands[:round_ % len(commands)]
        for name, command in order:
            drop_caches()
            times[name].append(timed(command, tree))
        print("round %d: %s" % (round_ + 1, ", ".join(
            "%s %.2f s" % (name, times[name][-1]) for name, _ in commands)), flush=True)
    median = {name: statistics.median(values) for name, values in times.items()}
    best_floor = min(median[n] for n in median if n.startswith("floor"))
    rss16 = peak_rss(commands[2][1], tree)

    lines = [SECTION, "",
             "Made by `bench/cold.sh` on %s (%d cores): `%s`, every run after `sync` and "
             "dropping the page cache (`echo 3 > /proc/sys/vm/drop_caches`), the commands in "
             "turn, %d rounds, wall seconds. zscheck runs `'*' /V` with its log outside the "
             "tree; the floor (`bench/floor.c`) walks and reads the same files and nothing else."
             % (os.uname().nodename, os.cpu_count(), tree, ROUNDS), "",
             "| command | median s | min–max s |", "|---|---:|---:|"]
    for name, _ in commands:
        lines.append("| %s | %.2f | %s |" % (name, median[name], spread(times[name])))
    gain = median["zscheck /T:1"] / median["zscheck (default)"]
    to_floor = median["zscheck (default)"] / best_floor
    lines += ["",
              "| target | measured | met |", "|---|---|---|",
              "| default at least 2.0× faster than /T:1 | %.2f× | %s |"
              % (gain, "yes" if gain >= 2.0 else "no"),
              "| default within 1.1× of the best floor | %.2f× | %s |"
              % (to_floor, "yes" if to_floor <= 1.1 else "no"),
              "| peak RSS with /T:16 at most 16 MiB | %.1f MiB | %s |"
              % (rss16 / 1024, "yes" if rss16 <= 16 * 1024 else "no")]

    baseline = os.environ.get("ZSCHECK_BASELINE")
    if baseline:
        cases = [("20,000-file tree", os.path.join(corpus, "tree"), ["*", "/V"]),
                 ("256 MiB ASCII", os.path.join(corpus, "ascii"), ["*"]),
                 ("256 MiB UTF-8", os.path.join(corpus, "utf8"), ["*"])]
        lines += ["", "Warm page cache: the new default against the baseline `%s`, %d "
                  "alternating pairs after one to warm up; the ratio of each pair's times." %
                  (baseline, WARM_PAIRS), "",
                  "| case | median ratio | middle half | met (at most 1.03) |", "|---|---:|---|---|"]
        for name, cwd, args in cases:
            new = [zscheck] + args + ["/E:" + log]
            old = [baseline] + args + ["/E:" + log]
            timed(new, cwd)
            timed(old, cwd)
            ratios = []
            for pair in range(WARM_PAIRS):
                first, second = (new, old) if pair % 2 == 0 else (old, new)
                a, b = timed(first, cwd), timed(second, cwd)
                ratios.append(a / b if first is new else b / a)
            ratios.sort()
            middle = "%.3f–%.3f" % (ratios[len(ratios) // 4], ratios[3 * len(ratios) // 4])
            ratio = statistics.median(ratios)
            lines.append("| %s | %.3f | %s | %s |" % (name, ratio, middle,
                                                      "yes" if ratio <= 1.03 else "no"))
    lines += ["", "A slow device behind the tree (a `dm-delay` device over a loop file) needs "
              "the kernel's device mapper; where `dmsetup targets` finds none, as in this "
              "virtual machine, that second tree is not timed.", ""]
    section = "\n".join(lines)

    old = open(results).read() if os.path.exists(results) else ""
    start = old.find("\n" + SECTION)
    if start >= 0:
        end = old.find("\n## ", start + 1)
        text = old[:start + 1] + section + (old[end + 1:] if end >= 0 else "")
    else:
        text = old.rstrip("\n") + "\n\n" + section
    with open(results, "w") as f:
        f.write(text)
    print(section)


if __name__ == "__main__":
    main()
