#!/bin/sh
# Runs the AES70.js peer check; exit 77 (skipped) when Node.js or the library is not there.
NODE="$1"
DIR="$2"
SCRIPT="$3"
SIMULATOR="$4"
case "$NODE" in
  ""|*NOTFOUND) echo "SKIPPED: Node.js not found"; exit 77 ;;
esac
if [ ! -f "$DIR/node_modules/aes70/package.json" ]; then
  echo "SKIPPED: AES70.js could not be installed into $DIR"
  exit 77
fi
exec timeout 50 "$NODE" "$SCRIPT" "$DIR/node_modules/aes70" "$SIMULATOR"
