#!/bin/bash
# Installs the Debian packages listed in the given files that are missing.
set -euo pipefail

wanted=()
for list in "$@"; do
    while read -r pkg; do
        pkg="${pkg%%#*}"
        pkg="${pkg//[[:space:]]/}"
        [ -n "$pkg" ] && wanted+=("$pkg")
    done < "$list"
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    # A Debian installed with a root password has no sudo: say what to run
    # as root rather than fail on a missing command.
    if ! command -v sudo >/dev/null 2>&1; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "There is no sudo here. As root (su -), run:" >&2
        echo "    $line" >&2
        echo "and then start this again." >&2
        exit 1
    fi
    sudo="sudo"
fi
# Another apt (an unattended upgrade, a second terminal) may hold the package
# locks for minutes: wait for it, and say so, rather than give up at once.
# apt-get's own wait (DPkg::Lock::Timeout) is silent and leaves out the
# lists' lock of an update, so a refused try is repeated here instead.
LockWaitSeconds=900
apt_waiting() {
    local out started=$SECONDS said=""
    while ! out="$($sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" -o DPkg::Lock::Timeout=0 2>&1)"; do
        if [[ "$out" != *"Could not get lock"* ]] || [ $((SECONDS - started)) -ge $LockWaitSeconds ]; then
            echo "$out" >&2
            return 1
        fi
        if [ -z "$said" ]; then
            local held="${out#*Could not get lock }"
            echo "Waiting for another package manager to finish (it holds ${held%%$'\n'*})"
            said=1
        fi
        sleep 2
    done
}
echo "Installing: ${missing[*]}"
if ! { apt_waiting update -qq &&
    apt_waiting install -y -qq --no-install-recommends "${missing[@]}"; }; then
    echo "Installing the packages failed. As root, run:" >&2
    echo "    $line" >&2
    exit 1
fi
