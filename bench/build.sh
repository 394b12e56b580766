# Sourced by the benchmark scripts, after they set `here` to the project
# root: builds what they time, where it is not built yet.

# The full path of the zscheck to time: $ZSCHECK, or build/zscheck, built as
# a release first. Called as $(zscheck_to_time), where `set -e` does not
# hold, so a failed build returns at once.
zscheck_to_time() {
  if [ -n "${ZSCHECK:-}" ]; then
    realpath "$ZSCHECK"
    return
  fi
  if [ ! -f "$here/build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || return
  fi
  cmake --build "$here/build" --target zscheck >/dev/null || return
  echo "$here/build/zscheck"
}

# Builds the given targets of the benchmark build, build-bench/.
build_bench() {
  [ -f "$here/build-bench/CMakeCache.txt" ] ||
    cmake -S "$here" -B "$here/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZSCHECK_BENCH=ON -DZSCHECK_TESTS=OFF >/dev/null
  cmake --build "$here/build-bench" --target "$@" >/dev/null
}
