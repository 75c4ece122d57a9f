# Shared by the scripts: sourced, not run. Sets QUARNEL_ROOT (the checkout) and
# the compiler cache, and gives the configure and build steps every script uses.

QUARNEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Objects are shared by every build folder and every checkout on the machine:
# paths inside the checkout are hashed relative to it, the build folder not at all.
export CCACHE_BASEDIR="$QUARNEL_ROOT"
export CCACHE_NOHASHDIR=1
# Precompiled headers go through the cache too.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# quarnel_build_dir <default>: QUARNEL_BUILD_DIR or <default>, as an absolute
# path (relative ones are taken from the checkout).
quarnel_build_dir() {
  local dir=${QUARNEL_BUILD_DIR:-$1}
  case $dir in /*) ;; *) dir=$QUARNEL_ROOT/$dir ;; esac
  printf '%s\n' "$dir"
}

# quarnel_configure <build dir> <cmake arguments...>: configures quietly (the
# output goes to <build dir>/configure.log, shown on failure). A folder left
# half-written by an interrupted run, or configured with another compiler, is
# started afresh.
quarnel_configure() {
  local build=$1; shift
  local cache=$build/CMakeCache.txt
  if [ -f "$cache" ]; then
    local wanted=${CXX:-}
    if [ ! -f "$build/build.ninja" ] ||
       { [ -n "$wanted" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$wanted")\$" "$cache"; }; then
      echo "build: starting $build afresh"
      rm -rf "$build"
    fi
  fi
  mkdir -p "$build"
  if ! cmake -S "$QUARNEL_ROOT" -B "$build" -G Ninja -Wno-dev "$@" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "build: configuring $build failed" >&2
    return 1
  fi
}

# quarnel_jobs: the parallel jobs to build and test with (QUARNEL_JOBS or every core).
quarnel_jobs() {
  printf '%s\n' "${QUARNEL_JOBS:-$(nproc)}"
}

# The one build CI makes: clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# fuzzing instrumentation, so that the tests and the fuzz targets link from the
# same objects. scripts/test and .ci/run both use it. Without precompiled
# headers: a precompiled header records its build folder, so every object
# compiled with it would miss the cache in any other folder.
quarnel_ci_configure() {
  # shellcheck disable=SC2086
  CC=clang-14 CXX=clang++-14 quarnel_configure "$1" \
    -DCMAKE_BUILD_TYPE=CI -DQUARNEL_TESTS=ON -DQUARNEL_BENCH=OFF -DQUARNEL_FUZZ=ON \
    -DQUARNEL_SANITIZE=ON -DQUARNEL_WERROR=ON -DQUARNEL_PCH=OFF ${QUARNEL_CMAKE_ARGS:-}
}

# quarnel_seconds <start>: whole seconds since <start> (from date +%s), as "12m05s".
quarnel_elapsed() {
  local s=$(( $(date +%s) - $1 ))
  printf '%dm%02ds\n' $((s / 60)) $((s % 60))
}
