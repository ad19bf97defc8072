#!/bin/sh
# Installs the AES70.js controller library into the build tree; its absence only skips the peer test.
NPM="$1"
DIR="$2"
VERSION=1.1.16
if [ -f "$DIR/node_modules/aes70/package.json" ] && grep -q "\"version\": \"$VERSION\"" "$DIR/node_modules/aes70/package.json"; then
  exit 0
fi
case "$NPM" in
  ""|*NOTFOUND) echo "npm not found: the AES70.js peer test will be skipped"; exit 0 ;;
esac
mkdir -p "$DIR"
if ! timeout 180 "$NPM" install --no-audit --no-fund --ignore-scripts --prefix "$DIR" "aes70@$VERSION"; then
  echo "npm install of aes70@$VERSION failed: the AES70.js peer test will be skipped"
fi
exit 0
