#!/bin/sh
# Builds tests/host/tsan/sega_lock.cpp with ThreadSanitizer together with the
# few host sources it needs (not the whole host library, to keep it quick)
# and runs it; then the glimmark sound device's test of the same kind
# (tests/glimmark/tsan/run_fm_mailbox.sh). Usage: tests/host/tsan/run_sega_lock.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build-tsan"}
mkdir -p "$out"
CXX=${CXX:-clang++-14}
$CXX -std=c++20 -O1 -g -fsanitize=thread -I"$root/host" -o "$out/sega_lock_tsan" \
  "$root/tests/host/tsan/sega_lock.cpp" \
  "$root/host/audio/sega_audio.cpp" "$root/host/audio/sega_sound_core.cpp" \
  "$root/host/audio/sega_fm.cpp" "$root/host/audio/sega_pcm.cpp" \
  "$root/host/audio/mixer.cpp" "$root/host/audio/audiostream.cpp" "$root/host/audio/timestamp.cpp" \
  "$root/host/common/textconsole.cpp" -lpthread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" "$out/sega_lock_tsan"
"$root/tests/glimmark/tsan/run_fm_mailbox.sh" "$out"
