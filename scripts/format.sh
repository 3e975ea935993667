#!/usr/bin/env bash
# Formats the project's C++ sources with its .clang-format; --check only reports
# files that are not formatted and fails if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find appkit generator scriptformat scriptplay render editor tools desktop tests bench \
    \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort)
[[ ${#files[@]} -eq 0 ]] && exit 0
if [[ "${1:-}" == "--check" ]]; then
    if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/varnel-format.$$; then
        grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/varnel-format.$$ | cut -d: -f1 | sort -u |
            sed 's/^/not formatted: /' >&2
        rm -f /tmp/varnel-format.$$
        echo "run 'make format' (or scripts/format.sh) to fix" >&2
        exit 1
    fi
    rm -f /tmp/varnel-format.$$
else
    clang-format -i "${files[@]}"
fi
