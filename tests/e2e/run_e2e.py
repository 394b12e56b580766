"""Runs the end-to-end tests against one build of zscheck.

    run_e2e.py --exe build/zscheck [--probe build/tests/console_probe]
               [--preload build/tests/libzscheck_file_faults.so]
               [--walk-faults build/tests/libzscheck_walk_faults.so]
    run_e2e.py --exe build-win/zscheck.exe --wine
"""
import argparse
import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", default="", help="the console test program")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--preload", default="", help="the file fault library (Linux)")
    parser.add_argument("--walk-faults", default="", help="the walk fault library (Linux)")
    parser.add_argument("pattern", nargs="?", default="test_*.py")
    options = parser.parse_args()
    os.environ["ZSCHECK_EXE"] = os.path.abspath(options.exe)
    if options.probe:
        os.environ["ZSCHECK_PROBE"] = os.path.abspath(options.probe)
    os.environ["ZSCHECK_WINE"] = "1" if options.wine else ""
    if options.preload:
        os.environ["ZSCHECK_PRELOAD"] = os.path.abspath(options.preload)
    if options.walk_faults:
        os.environ["ZSCHECK_WALK_FAULTS"] = os.path.abspath(options.walk_faults)
    os.environ.setdefault("WINEDEBUG", "-all")
    sys.path.insert(0, here)
    suite = unittest.defaultTestLoader.discover(here, pattern=options.pattern, top_level_dir=here)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
