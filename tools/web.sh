#!/usr/bin/env bash
# Builds the web game (WebAssembly + WebGL) into build/web/: index.html with
# index.js, index.wasm and index.data beside it. Installs what it needs first
# (tools/setup.sh). Then, if asked, serves it:
#
#   tools/web.sh                         build only
#   tools/web.sh --serve [PORT]          build, then serve on http://127.0.0.1:PORT/ (default 8000)
#   tools/web.sh --serve [PORT] --host ADDR
#                                        serve on another address of this machine,
#                                        e.g. one a phone on the same network can reach
#   tools/web.sh --out DIR               build into DIR instead of build/web
#
# MORLO_JOBS sets the build's parallelism (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/web"
serve=""
port=8000
host=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --serve)
      serve=1
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then port="$2"; shift; fi ;;
    --host)
      [ $# -gt 1 ] || { echo "web.sh: --host needs an address" >&2; exit 1; }
      host="$2"; shift ;;
    --out)
      [ $# -gt 1 ] || { echo "web.sh: --out needs a folder" >&2; exit 1; }
      out="$(mkdir -p "$2" && cd "$2" && pwd)"; shift ;;
    -h|--help)
      sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
      echo "web.sh: unknown option $1 (see --help)" >&2; exit 1 ;;
  esac
  shift
done

bash "$root/tools/setup.sh"
jobs=${MORLO_JOBS:-$(nproc)}
tree="$(dirname "$out")/$(basename "$out")-cmake"
# Emscripten's optimiser runs on node with Debian's node modules.
export NODE_PATH=/usr/share/nodejs
# (emcmake announces its cmake line on stderr; errors still show.)
emcmake cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release \
  -DMORLO_TESTS=OFF -DMORLO_BENCH=OFF -DMORLO_DESKTOP=OFF 2> >(grep -v '^configure: ' >&2) >/dev/null
cmake --build "$tree" --target morlo-web -j"$jobs"
mkdir -p "$out"
for f in index.html index.js index.wasm index.data; do
  cp "$tree/frontends/web/$f" "$out/$f.part"
  mv -f "$out/$f.part" "$out/$f"
done
echo "web.sh: built $out/index.html"

if [ -n "$serve" ]; then
  exec /usr/bin/python3 "$root/tools/web_serve.py" "$out" --host "$host" --port "$port"
fi
