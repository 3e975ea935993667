#!/usr/bin/env bash
# Installs what building and running need (never the test tools: no second sound
# server, no display server), builds, and starts the generator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps --run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The three programs only: the tests are built by scripts/test.sh.
cmake --build build -j "$(nproc)" --target Varnelsig Varnel_Quillpad Varnel_Render

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    cat >&2 <<'HINT'
No display: the generator needs a desktop. Without one, render tones to files:
    build/bin/Varnel_Render -o tone.wav
or start the generator on a virtual display that nobody sees (xvfb-run comes with the
xvfb package, which this script does not install; as root, or through sudo):
    apt-get install xvfb xauth && xvfb-run -a bash scripts/run.sh
HINT
    exit 1
fi
exec build/bin/Varnelsig "$@"
