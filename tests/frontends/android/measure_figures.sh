#!/usr/bin/env bash
# Figures of the Release libmorlo.so in a JVM beside its peers in the same
# run: the headless driver doing the same frames in-process, and a JVM that
# loads nothing (its own memory). Not a test: it prints numbers.
#   usage: tests/frontends/android/measure_figures.sh [BUILD_DIR] [FRAMES]
#   (default build/release-jni, configured with -DMORLO_JNI=ON, and 3600)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${1:-$root/build/release-jni}"
frames="${2:-3600}"
lib="$build/frontends/android/libmorlo.so"
headless="$build/frontends/headless/morlo-headless"
for f in "$lib" "$headless"; do
  [ -e "$f" ] || { echo "no $f: build the morlo and morlo-headless targets with -DMORLO_JNI=ON" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

javac -d "$work/classes" "$root/frontends/android/java/org/morlo/MorloNative.java" \
  "$root/tests/frontends/android/java/org/morlo/test/JvmFigures.java"

echo "== libmorlo.so: $(( $(stat -c %s "$lib") / 1024 )) KiB, stripped $(( $(strip -o "$work/s.so" "$lib" && stat -c %s "$work/s.so") / 1024 )) KiB"
echo "== in a JVM, $frames frames each"
java -Djava.library.path="$(dirname "$lib")" -cp "$work/classes" org.morlo.test.JvmFigures \
  "$root/assets" "$work/store.json" "$frames"

echo "== peer: the headless driver, the same start and $frames menu frames, then a game"
script="$work/play.txt"
{
  awk -v f="$frames" 'BEGIN { printf "wait %.4f\n", f / 60 }'
  echo "press btn_start"
  echo "wait 2"
} > "$script"
/usr/bin/time -f "headless: %e s wall, %M KiB peak RSS" "$headless" --seed 7 --assets "$root/assets" "$script"

echo "== peer: a JVM that loads no library"
cat > "$work/Empty.java" <<'J'
public class Empty { public static void main(String[] a) throws Exception {
  for (String l : java.nio.file.Files.readAllLines(java.nio.file.Path.of("/proc/self/status")))
    if (l.startsWith("VmHWM:")) System.out.println("peak_rss " + Long.parseLong(l.replaceAll("\\D", "")) / 1024 + " MiB"); } }
J
javac -d "$work/classes" "$work/Empty.java"
java -cp "$work/classes" Empty
