#!/usr/bin/env bash
# Installs the package's udev rule from a checkout: the user at the seat may then open the
# amplifier's USB serial port (USB id 1209:000d) without being in the group dialout.
# Through sudo when not root; VESK_UDEV_RULES_DIR names another folder than /etc/udev/rules.d.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RULES=${VESK_UDEV_RULES_DIR:-/etc/udev/rules.d}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO install -D -m 0644 "$HERE/packaging/70-vesk.rules" "$RULES/70-vesk.rules"
echo "Installed $RULES/70-vesk.rules."
# A running udev applies it to the ports already there; else it takes effect at the next boot.
if command -v udevadm >/dev/null 2>&1 && $SUDO udevadm control --reload-rules 2>/dev/null; then
  $SUDO udevadm trigger --subsystem-match=tty --action=change
  echo "udev applied it: an amplifier plugged in now is yours to open."
else
  echo "udev is not running here: the rule takes effect when it runs (at the next start)."
fi
