#!/bin/sh
# Builds tests/glimmark/tsan/fm_mailbox.cpp with ThreadSanitizer together with
# the glimmark sound device, its FM driver and the few host sources they need
# (code they do not reach is dropped at link time, so nothing else of the
# engine or the host is built), two files at a time, and runs it.
# Usage: tests/glimmark/tsan/run_fm_mailbox.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-"$root/build-tsan"}/fm_mailbox
mkdir -p "$out"
CXX=${CXX:-clang++-14}
engine="$root/engines/glimmark"
flags="-std=c++20 -O1 -g -fsanitize=thread -ffunction-sections -fdata-sections -I$root/host -I$engine"
sources="$root/tests/glimmark/tsan/fm_mailbox.cpp
$engine/sound/sound_device_scd.cpp
$engine/sound/pcm_scd.cpp
$engine/sound/fmdriver_scd.cpp
$engine/resources/util.cpp
$root/host/audio/sega_audio.cpp
$root/host/audio/sega_sound_core.cpp
$root/host/audio/sega_fm.cpp
$root/host/audio/sega_pcm.cpp
$root/host/audio/mixer.cpp
$root/host/audio/audiostream.cpp
$root/host/audio/timestamp.cpp
$root/host/common/memstream.cpp
$root/host/common/stream.cpp
$root/host/common/textconsole.cpp"
export CXX flags out
# One source per line; the compiler command is expanded by the inner shell.
# shellcheck disable=SC2016
printf '%s\n' "$sources" | xargs -P "${QUARNEL_TSAN_JOBS:-2}" -I{} sh -c \
  'src="$1"; $CXX $flags -c "$src" -o "$out/$(basename "$src" .cpp).o"' sh {}
objects=""
for src in $sources; do
  objects="$objects $out/$(basename "$src" .cpp).o"
done
# shellcheck disable=SC2086
$CXX -fsanitize=thread -Wl,--gc-sections -o "$out/fm_mailbox_tsan" $objects -lpthread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" "$out/fm_mailbox_tsan"
