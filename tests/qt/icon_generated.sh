#!/usr/bin/env bash
# The icon files in resources/ are what the project's generator draws.
#   icon_generated.sh RESOURCES_FOLDER
set -u
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$1/make_icon.py" "$out" || { echo "FAIL: the generator did not run"; exit 1; }
status=0
for f in quorvane.ico quorvane.svg; do
  cmp "$out/$f" "$1/$f" || { echo "FAIL: $f is not what make_icon.py draws; run it again"; status=1; }
done
exit $status
