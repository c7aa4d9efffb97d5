#!/usr/bin/env bash
# Makes the H.264 elementary streams the repository ships: the decoder's probe
# stream data/Data-nocam.264 and the small fixture streams of tests/data/.
# Everything comes from ffmpeg's synthetic sources, so nothing is copied from
# elsewhere. The build does not run this script: run it by hand after changing
# it and commit the results.
#
# Needs Debian's ffmpeg (with libx264). Encoding is single-threaded so that a
# re-run gives the same bytes.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$top/data" "$top/tests/data"

# [profile=P] encode <out> <lavfi source> <frames> [extra x264 options...]
# Baseline profile unless told, 4:2:0, one key frame every 30 frames, raw
# Annex-B output.
encode() {
  local out=$1 src=$2 frames=$3
  shift 3
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$src" -frames:v "$frames" \
    -c:v libx264 -profile:v "${profile:-baseline}" -pix_fmt yuv420p -threads 1 \
    -g 30 -keyint_min 30 -sc_threshold 0 "$@" -f h264 "$out"
  printf '%-40s %8d bytes\n' "${out#"$top"/}" "$(stat -c %s "$out")"
}

pattern() { echo "testsrc2=size=$1:rate=30"; }

# The probe stream the decoder opens once at start-up: short and tiny.
encode "$top/data/Data-nocam.264" "$(pattern 352x240)" 10 -crf 30

# Fixtures at the DVRs' picture sizes: CIF and D1, NTSC and PAL.
encode "$top/tests/data/cif_ntsc.264" "$(pattern 352x240)" 45 -crf 32
encode "$top/tests/data/cif_pal.264" "$(pattern 352x288)" 45 -crf 32
encode "$top/tests/data/d1_ntsc.264" "$(pattern 720x480)" 40 -crf 34
encode "$top/tests/data/d1_pal.264" "$(pattern 720x576)" 40 -crf 34

# A D1 stream whose key frames are larger than 64 KiB: a fixed noise picture at
# high quality (the P frames stay small because the noise does not move).
encode "$top/tests/data/d1_big_keyframes.264" \
  "color=c=gray:size=720x480:rate=30,noise=all_seed=4711:alls=20" 31 -qp 32

# Three seconds of black with a white first picture, for timing the way from
# a DVR to the screen (the sound delay benchmark): looped, a flash every 3 s.
flash="color=c=black:size=352x240:rate=30,drawbox=enable='eq(n\\,0)':color=white:thickness=fill"
encode "$top/tests/data/cif_flash.264" "$flash" 90 -crf 30
# The same in High profile with the encoder's own B-frame choice (three B
# frames, pyramid): frames come out of order, and a decoder holds each
# picture back two frames (reorder depth 2).
profile=high encode "$top/tests/data/cif_flash_reordered.264" "$flash" 90 -crf 30
