#!/bin/bash
# scripts/install-deps.sh as a user without root runs it: nothing to do
# when every package is there; with sudo it installs through sudo; without
# sudo it prints the apt-get line to run as root and stops with status 1.
set -euo pipefail
work="$(mktemp -d)"
fail() { echo "deps check: $*" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy, which nobody can read wherever the tree is.
script="$work/install-deps.sh"
cp "$(dirname "$0")/../../scripts/install-deps.sh" "$script"
chmod 755 "$script"

# A PATH with only what the script needs, so that sudo is there only when
# the case puts it there; as root the script runs as nobody.
mkdir "$work/bin" "$work/sudo-bin"
for tool in id dpkg-query grep env sleep; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
# The first call finds apt's lock held by another, as an unattended upgrade
# would hold it.
cat >"$work/sudo-bin/sudo" <<'SUDO'
#!/bin/bash
echo "$*" >>"${0%/*}/calls"
if [ ! -e "${0%/*}/locked-once" ]; then
    : >"${0%/*}/locked-once"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
SUDO
chmod 755 "$work/sudo-bin/sudo"
chmod 777 "$work/sudo-bin"
echo bash >"$work/present.txt"
printf '%s\n' bash brixel-no-such-package >"$work/missing.txt"
chmod 644 "$work"/*.txt
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups env PATH="$1" /bin/bash "$script" "$2"
    else
        env PATH="$1" /bin/bash "$script" "$2"
    fi
}

set +e
out="$(as_user "$work/bin" "$work/present.txt" 2>&1)"
status=$?
set -e
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "with nothing missing: status $status, said: $out"

set +e
out="$(as_user "$work/bin" "$work/missing.txt" 2>&1)"
status=$?
set -e
[ "$status" -eq 1 ] || fail "without sudo the status was $status, not 1"
case "$out" in
    *"There is no sudo here"*"apt-get install -y --no-install-recommends brixel-no-such-package"*) ;;
    *) fail "without sudo it said: $out" ;;
esac

set +e
out="$(as_user "$work/sudo-bin:$work/bin" "$work/missing.txt" 2>&1)"
status=$?
set -e
[ "$status" -eq 0 ] || fail "with sudo the status was $status: $out"
grep -q "apt-get install -y -qq --no-install-recommends brixel-no-such-package" "$work/sudo-bin/calls" ||
    fail "with sudo it did not install through sudo: $(cat "$work/sudo-bin/calls" 2>/dev/null)"
case "$out" in
    *"Waiting for another package manager to finish (it holds /var/lib/apt/lists/lock. It is held by process 4242 (apt-get))"*) ;;
    *) fail "with apt's lock held it did not say it waits: $out" ;;
esac
[ "$(grep -c "apt-get update" "$work/sudo-bin/calls")" -eq 2 ] || fail "it did not try the update again once the lock was free"
echo "deps check: ok"
