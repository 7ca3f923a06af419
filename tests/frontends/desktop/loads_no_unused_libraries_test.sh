#!/usr/bin/env bash
# The desktop game starts with no GL library (it is looked up once a GL
# context exists, and drawing in software never needs one) and no sound
# codec or synth library beyond its MP3 decoder: each would be resident for
# nothing. Reads the libraries the executable names and those they pull in.
#   usage: loads_no_unused_libraries_test.sh MORLO_DESKTOP
set -euo pipefail
exe=$1
loaded=$(ldd "$exe" | awk '{print $1}')
status=0
for lib in libGLESv2 libGL libEGL libGLdispatch libSDL2_mixer libfluidsynth libmodplug libvorbisfile libopusfile; do
  if grep -qE "^$lib[.-]" <<<"$loaded"; then
    echo "$exe loads $lib at start"
    status=1
  fi
done
grep -q "^libmpg123\." <<<"$loaded" || { echo "$exe does not load libmpg123: no MP3 decoder"; status=1; }
[ $status -eq 0 ] && echo "1 passed, 0 failed"
exit $status
