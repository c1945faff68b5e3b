#!/bin/bash
# Writes the site's service worker into a site folder from its template
# (src/platform/web/site/sw.js): every other file of the folder with its
# SHA-256, so that the worker installs only this build's files, and the name
# of its cache, made from them.
set -euo pipefail
folder="$1"
template="$2"
files=""
while IFS= read -r name; do
    sum="$(sha256sum "$folder/$name" | cut -c1-64)"
    files="$files${files:+, }\"$name\": \"$sum\""
done < <(cd "$folder" && find . -maxdepth 1 -type f ! -name sw.js -printf '%f\n' | LC_ALL=C sort)
version="$(printf '%s' "$files" | sha256sum | cut -c1-16)"
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|{ $files }|" "$template" >"$folder/sw.js"
