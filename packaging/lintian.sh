#!/usr/bin/env bash
# Debian's checks on a package, where lintian is installed: its warnings are listed, and an
# error ends with 1. Without lintian it says so and ends with 0.
#   lintian.sh DEB
set -uo pipefail
DEB=$1
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed: Debian's checks of $(basename "$DEB") are left out"
  exit 0
fi
said=$(lintian --fail-on none --no-tag-display-limit "$DEB" 2>&1)
status=$?
if [ "$status" -ne 0 ]; then
  echo "lintian did not run ($status): $said"
  exit 1
fi
grep -E '^W: ' <<<"$said" | sed 's/^/lintian warning: /'
errors=$(grep -E '^E: ' <<<"$said")
if [ -n "$errors" ]; then
  sed 's/^/lintian error: /' <<<"$errors"
  exit 1
fi
echo "lintian: no errors in $(basename "$DEB")"
