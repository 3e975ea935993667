#!/usr/bin/env bash
# Runs the README's two commands as a newcomer meets them, on a brand-new minimal
# Debian 12: debootstrap --variant=minbase bookworm from the archive this machine's apt
# uses, proc, sys, dev/pts and a tmpfs /dev/shm mounted, only git and ca-certificates
# added, and this repository's committed HEAD cloned. Then
#   1. bash scripts/run.sh without a display must end with its hint, and must have
#      installed none of the test tools (dpkg -l before and after, against
#      scripts/install-deps --list test);
#   2. CI=true bash scripts/test.sh must pass both suites with no test skipped.
# Prints the time of each step. Needs root (debootstrap, mount, chroot), a network and
# some 5 GB of disk.
#
#   sudo bash scripts/fresh-check.sh [FOLDER]
#
# The system is built in FOLDER (a new one under TMPDIR or /var/tmp by default) and the
# logs are kept beside it in FOLDER.logs; everything mounted is unmounted on exit, and
# the system is removed then unless VARNEL_FRESH_KEEP=1. VARNEL_DISPLAYS is passed on
# to the tests.
set -euo pipefail

[[ $(id -u) -eq 0 ]] || { echo "fresh-check: run as root (debootstrap, mount, chroot)" >&2; exit 1; }
source_repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source_repo" rev-parse HEAD)

# The first archive of apt's own sources that serves bookworm.
mirror=$( (grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$3 == "bookworm" { print $2; exit }'
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e "$f" ]] || continue
        awk 'BEGIN { RS = "" } /Suites:[^\n]*bookworm( |\n|$)/ {
                 if (match($0, /URIs: *[^ \n]+/)) { split(substr($0, RSTART, RLENGTH), u, " "); print u[2] } }' "$f"
    done) | head -n 1)
[[ -n "$mirror" ]] || { echo "fresh-check: apt's sources name no bookworm archive" >&2; exit 1; }

if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

created=
if [[ $# -ge 1 ]]; then
    root=$(realpath -m "$1")
    mkdir -p "$root"
else
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/varnel-fresh.XXXXXX")
    created=1
fi
# The system's root folder, as on any machine: mktemp makes its folder private, and then
# no other user of the new system (the compositor's, a test's unprivileged writer) could
# reach a single file in it.
chmod 755 "$root"
logs=$root.logs
mkdir -p "$logs"

mounted=()
cleanup() {
    local status=$? i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
    done
    # Removed only when nothing is mounted below it any more.
    if [[ -n "$created" && "${VARNEL_FRESH_KEEP:-}" != 1 ]] &&
        ! findmnt -rn -o TARGET | grep -q "^$root/"; then
        rm -rf "$root"
    fi
    echo "fresh-check: logs in $logs"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mountIn() {
    local target=$root/$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

# Seconds since the step began, as m:ss.
elapsed() {
    local s=$((SECONDS - $1))
    printf '%d:%02d' $((s / 60)) $((s % 60))
}

# Runs a shell command in the new system, as root in /root, with a login's bare environment.
environment=(HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
[[ -n "${VARNEL_DISPLAYS:-}" ]] && environment+=("VARNEL_DISPLAYS=$VARNEL_DISPLAYS")
inside() {
    chroot "$root" env -i "${environment[@]}" bash -c "$1"
}

echo "fresh-check: commit $commit, bookworm from $mirror into $root"
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 || {
    tail -n 5 "$logs/debootstrap.log" >&2
    exit 1
}
mountIn proc -t proc proc
mountIn sys -t sysfs sysfs
mountIn dev/pts --bind /dev/pts
mountIn dev/shm -t tmpfs -o mode=1777 tmpfs
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
echo "debootstrap: $(elapsed "$start")"

start=$SECONDS
inside 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git ca-certificates' \
    >"$logs/getting-the-sources.log" 2>&1
# The clone comes from a bare copy inside the new system, as if from a server.
git clone -q --bare "$source_repo" "$root/srv/varnel.git"
inside "git clone -q /srv/varnel.git /root/varnel && git -C /root/varnel checkout -q $commit"
echo "git ca-certificates and the clone: $(elapsed "$start")"

inside 'dpkg -l' >"$logs/dpkg-before-run.txt"
start=$SECONDS
status=0
inside 'cd /root/varnel && bash scripts/run.sh' >"$logs/run.log" 2>&1 || status=$?
echo "bash scripts/run.sh without a display: status $status, $(elapsed "$start")"
inside 'dpkg -l' >"$logs/dpkg-after-run.txt"
failures=0
if [[ $status -ne 1 ]] || ! grep -q '^No display' "$logs/run.log"; then
    echo "FAIL: run.sh did not end with its no-display hint (see $logs/run.log)"
    failures=$((failures + 1))
fi
installed() { awk '$1 == "ii" { sub(/:.*/, "", $2); print $2 }' "$1" | sort -u; }
inside 'bash /root/varnel/scripts/install-deps --list test' | sort -u >"$logs/test-packages.txt"
comm -13 <(installed "$logs/dpkg-before-run.txt") <(installed "$logs/dpkg-after-run.txt") \
    >"$logs/installed-by-run.txt"
# A package of the test list that a package of the run list depends on (dpkg-dev through
# build-essential, say) is needed to build anyway; any other is test-only.
inside 'apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $(bash /root/varnel/scripts/install-deps --list run)' |
    grep -E '^[a-z0-9]' | sort -u >"$logs/run-closure.txt"
shared=$(comm -12 "$logs/installed-by-run.txt" "$logs/test-packages.txt")
intruders=$(comm -23 <(echo "$shared") "$logs/run-closure.txt" | tr '\n' ' ')
echo "run.sh installed $(wc -l <"$logs/installed-by-run.txt") packages; of the test list, only" \
    "what building needs anyway: $(echo "$shared" | tr '\n' ' ')"
if [[ -n "${intruders// /}" ]]; then
    echo "FAIL: run.sh installed test-only packages: $intruders"
    failures=$((failures + 1))
fi

start=$SECONDS
status=0
inside 'cd /root/varnel && CI=true bash scripts/test.sh' >"$logs/test.log" 2>&1 || status=$?
echo "CI=true bash scripts/test.sh: status $status, $(elapsed "$start")"
grep -E '^[0-9]+% tests passed|^Total Test time' "$logs/test.log" || true
skipped=$(grep -cE '\*\*\*Skipped|Not Run' "$logs/test.log" || true)
if [[ $status -ne 0 ]]; then
    echo "FAIL: test.sh ended with status $status (see $logs/test.log)"
    failures=$((failures + 1))
fi
if [[ $skipped -ne 0 ]]; then
    echo "FAIL: $skipped tests did not run (see $logs/test.log)"
    failures=$((failures + 1))
fi
[[ $failures -eq 0 ]] && echo "fresh-check: passed"
exit $((failures > 0))
