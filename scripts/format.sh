#!/usr/bin/env bash
# Formats the project's C++ sources with its .clang-format; --check only reports
# files that are not formatted and fails if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find appkit generator scriptformat scriptplay render editor tools desktop tests bench \
    \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort)
[[ ${#files[@]} -eq 0 ]] && exit 0
if [[ "${1:-}" == "--check" ]]; then
    report=$(mktemp "${TMPDIR:-/tmp}/varnel-format.XXXXXX")
    trap 'rm -f "$report"' EXIT
    if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
        grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u |
            sed 's/^/not formatted: /' >&2
        echo "run 'make format' (or scripts/format.sh) to fix" >&2
        exit 1
    fi
else
    clang-format -i "${files[@]}"
fi
