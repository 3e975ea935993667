#!/usr/bin/env bash
# Installs what is missing, builds, and starts the generator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: the generator needs a desktop. Without one, use build/bin/Varnel_Render -o tone.wav (renders tones to files), or start it under xvfb-run."
    exit 1
fi
exec build/bin/Varnelsig "$@"
