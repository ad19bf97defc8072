#!/usr/bin/env bash
# The Debian package of a build tree, checked as a user's machine would take it.
#   check-package.sh build BUILD_DIR CHECK_DIR   makes the package with CPack (stripped) and checks
#                                                its contents; unpacks it into CHECK_DIR/tree
#   check-package.sh start BUILD_DIR CHECK_DIR   starts the unpacked vesk on an X display with a
#                                                project and the simulated amplifier
set -euo pipefail
MODE=$1
BUILD=$(cd "$2" && pwd)
CHECK=$3
TREE=$CHECK/tree
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

check_build() {
  rm -rf "$CHECK"
  mkdir -p "$CHECK"
  cpack --config "$BUILD/CPackConfig.cmake" -B "$CHECK/cpack" >"$CHECK/cpack.log" 2>&1 || {
    cat "$CHECK/cpack.log"
    fail "cpack failed"
    finish
  }
  shopt -s nullglob
  local debs=("$CHECK"/cpack/*.deb)
  shopt -u nullglob
  if [ ${#debs[@]} -ne 1 ]; then
    fail "cpack made ${#debs[@]} packages"
    finish
  fi
  local deb=${debs[0]}
  local version
  version=$(dpkg-deb -f "$deb" Version)
  [ "$(basename "$deb")" = "vesk_${version}_amd64.deb" ] || fail "package file name $(basename "$deb")"
  grep -qF "set(CPACK_PACKAGE_VERSION \"${version}\")" "$BUILD/CPackConfig.cmake" || fail "version $version"
  cp "$deb" "$CHECK/vesk.deb"

  # What it holds.
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$CHECK/files.txt"
  for f in /usr/bin/vesk /usr/lib/vesk/tbx-amplifier-simulator /usr/lib/vesk/libpelko-client.so \
    /usr/lib/vesk/libpelko-server.so /usr/lib/vesk/libquibelcommon-log.so \
    /usr/lib/vesk/QuibelClient/Control/qmldir /usr/lib/vesk/QuibelClient/Control/libquibelclient-control.so \
    /usr/lib/vesk/QuibelClient/BodeplotControl/qmldir /usr/lib/vesk/QuibelClient/AudioControl/qmldir \
    /usr/lib/vesk/QuibelClient/FlyoutControl/qmldir /usr/lib/vesk/QuibelClient/Control/asset/Placeholder.png \
    /usr/share/doc/vesk/QuickStartGuide.pdf /usr/share/doc/vesk/README.md \
    /usr/share/applications/vesk.desktop /usr/share/mime/packages/vesk.xml \
    /usr/share/icons/hicolor/scalable/apps/vesk.svg /usr/share/icons/hicolor/48x48/apps/vesk.png \
    /usr/share/icons/hicolor/256x256/apps/vesk.png /usr/lib/udev/rules.d/70-vesk.rules \
    /usr/share/doc/vesk/copyright /usr/share/doc/vesk/changelog.gz; do
    grep -qx "$f" "$CHECK/files.txt" || fail "package lacks $f"
  done
  if grep -E -- '-tests$|-bench$|fuzz|ocp1-device-simulator|vesk-make-guide|-icons$|testsupport' "$CHECK/files.txt"; then
    fail "package holds test programs"
  fi

  # Its relations: the libraries' packages from dpkg-shlibdeps, each a package of this system.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for p in libc6 libqt5core5a libqt5quick5 libqt5serialport5 libzmq5 libboost-log1.74.0 libpoco \
    qml-module-qtquick-controls2 qml-module-qtquick-dialogs; do
    [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
  done
  local name
  for name in $(echo "$depends" | tr ',' '\n' | sed 's/[|(].*//' | tr -d ' '); do
    dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names $name, which is no package here"
  done
  [[ "$(dpkg-deb -f "$deb" Recommends)" == *xdg-utils* ]] || fail "xdg-utils is not recommended"
  # Someone to write to, as Debian's policy asks: a name and an address.
  local maintainer
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  local contact='^[^<>]+ <[^@ ]+@[^@ ]+>$'
  [[ "$maintainer" =~ $contact ]] || fail "the Maintainer field has no contact: $maintainer"
  # The libraries are vesk's own, below /usr/lib/vesk: no maintainer script runs ldconfig.
  rm -rf "$CHECK/control"
  dpkg-deb -e "$deb" "$CHECK/control"
  if grep -rlE '^[^#]*ldconfig' "$CHECK/control"; then
    fail "a maintainer script runs ldconfig: $(grep -rlE '^[^#]*ldconfig' "$CHECK/control" | xargs -n1 basename)"
  fi
  [ ! -e "$CHECK/control/triggers" ] || fail "the package has triggers: $(cat "$CHECK/control/triggers")"

  # The changelog's entry is of this version, signed by the maintainer.
  local entry
  entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vesk/changelog.gz | gzip -dc | head -1)
  [ "$entry" = "vesk ($version) unstable; urgency=medium" ] || fail "the changelog starts with: $entry"
  "$(dirname "$0")/lintian.sh" "$deb" || fail "lintian reports errors"

  rm -rf "$TREE"
  dpkg -x "$deb" "$TREE"

  # Programs: only vesk and the simulator, stripped, found their libraries by RPATH alone.
  local file runpath
  while IFS= read -r -d '' file; do
    local kind
    kind=$(file -b "$file")
    [[ "$kind" == ELF* ]] || continue
    local rel=${file#"$TREE"}
    if [[ "$kind" == *"pie executable"* || "$kind" == *"executable"* ]] && [[ "$rel" != *.so ]]; then
      case "$rel" in
        /usr/bin/vesk | /usr/lib/vesk/tbx-amplifier-simulator) ;;
        *) fail "program $rel in the package" ;;
      esac
    fi
    [[ "$kind" == *", stripped"* ]] || fail "$rel is not stripped"
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [[ "$runpath" == *"$BUILD"* || "$runpath" == /* || "$runpath" == *:/* ]] && fail "$rel has RUNPATH $runpath"
  done < <(find "$TREE" -type f -print0)
  runpath=$(readelf -d "$TREE/usr/bin/vesk" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = '$ORIGIN/../lib/vesk' ] || fail "vesk's RUNPATH is $runpath"
  # The program says the package's version, also where there is no display.
  local says
  says=$(env -i PATH=/usr/bin:/bin "$TREE/usr/bin/vesk" --version 2>&1) || fail "vesk --version: $says"
  [ "$says" = "Helvanor VESK $version" ] || fail "vesk --version says: $says"

  # The desktop: the entry, the icons at their sizes, the file type.
  local said
  said=$(desktop-file-validate "$TREE/usr/share/applications/vesk.desktop" 2>&1) || fail "desktop-file-validate: $said"
  [ -z "$said" ] || fail "desktop-file-validate says: $said"
  local entry=$TREE/usr/share/applications/vesk.desktop
  for line in 'Exec=vesk %f' 'Icon=vesk' 'Categories=AudioVideo;Audio;' 'MimeType=application/x-vesk-project;'; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
  done
  for size in 48 256; do
    [[ "$(file -b "$TREE/usr/share/icons/hicolor/${size}x${size}/apps/vesk.png")" == "PNG image data, $size x $size,"* ]] ||
      fail "the $size px icon is $(file -b "$TREE/usr/share/icons/hicolor/${size}x${size}/apps/vesk.png")"
  done
  local mime=$CHECK/mime
  mkdir -p "$mime/packages"
  cp "$TREE/usr/share/mime/packages/vesk.xml" "$mime/packages/"
  update-mime-database "$mime" >"$CHECK/mime.log" 2>&1 || fail "update-mime-database: $(cat "$CHECK/mime.log")"
  grep -q '^50:application/x-vesk-project:\*\.vesk$' "$mime/globs2" || fail "no *.vesk glob: $(cat "$mime/globs2")"
  grep -qa 'application/x-vesk-project' "$mime/magic" || fail "no zip magic for the project type"

  # The seat's access to the amplifier's port: udev itself where it can run on a mock device
  # in a mount namespace of its own, else the rule's text.
  local rule=$TREE/usr/lib/udev/rules.d/70-vesk.rules
  if command -v udevadm >/dev/null && command -v umockdev-run >/dev/null && command -v unshare >/dev/null &&
    unshare -rm true 2>/dev/null; then
    # The amplifier (1209:000d) only: another device of the shared vendor id, or the product id
    # under another vendor, gets nothing.
    local ids
    for ids in 1209:000d 1209:0001 0403:000d; do
      local vendor=${ids%:*} product=${ids#*:}
      udev_tags "$rule" "$vendor" "$product" >"$CHECK/udev-$vendor-$product.txt" 2>&1 || true
      local tags
      tags=$(grep '^CURRENT_TAGS=' "$CHECK/udev-$vendor-$product.txt" || true)
      if [ "$ids" = 1209:000d ]; then
        [[ "$tags" == *:uaccess:* ]] || fail "udev gives $ids no uaccess: $(tail -20 "$CHECK/udev-$vendor-$product.txt")"
      else
        [[ "$tags" != *:uaccess:* ]] || fail "udev gives $ids uaccess"
      fi
    done
  else
    echo "udevadm test cannot run here: the rule's text is checked"
    grep -Eqx 'SUBSYSTEM=="tty", SUBSYSTEMS=="usb", ATTRS\{idVendor\}=="1209", ATTRS\{idProduct\}=="000d", TAG\+="uaccess"' "$rule" ||
      fail "the rule does not match the amplifier's tty (1209:000d): $(cat "$rule")"
  fi

  # The README and the pages it links to: every link and picture that names a file of the
  # package finds it there.
  local doc page target
  doc=$TREE/usr/share/doc/vesk
  for page in "$doc/README.md" "$doc"/docs/*.md; do
    [ -f "$page" ] || {
      fail "the package lacks ${page#"$TREE"}"
      continue
    }
    while IFS= read -r target; do
      case "$target" in http*://* | \#*) continue ;; esac
      [ -e "$(dirname "$page")/${target%%#*}" ] || fail "${page#"$TREE"} links to $target, which the package lacks"
    done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//')
  done
  for f in "$doc/docs/Using-VESK.md" "$doc/docs/Architecture.md"; do
    [ -f "$f" ] || fail "the package lacks ${f#"$TREE"}"
  done

  # The guide: a command copied from it is the command.
  local guide=$CHECK/guide.txt
  pdftotext "$TREE/usr/share/doc/vesk/QuickStartGuide.pdf" "$guide" || fail "pdftotext"
  for command in './run.sh --simulated-amplifier' 'vesk --simulated-amplifier' 'scripts/install-udev-rule.sh'; do
    grep -qF -- "$command" "$guide" || fail "the guide's text lacks \"$command\""
  done
  # Its pictures of the screens came along.
  local pictures
  pictures=$(pdfimages -list "$TREE/usr/share/doc/vesk/QuickStartGuide.pdf" 2>/dev/null | tail -n +3 | wc -l)
  [ "$pictures" -ge 6 ] || fail "the guide shows $pictures pictures of the screens"
  if grep -q $'\xef\xac' "$guide"; then
    fail "the guide's text holds ligatures: $(grep $'\xef\xac' "$guide" | head -3)"
  fi
  finish
}

# The tags udev gives a mock ttyUSB0 of the USB vendor and product, with only the rule given.
udev_tags() {
  local rule=$1 vendor=$2 product=$3
  local work
  work=$(mktemp -d "$CHECK/udev.XXXXXX")
  mkdir -p "$work/rules"
  cp "$rule" "$work/rules/"
  cat >"$work/device.umockdev" <<EOF
P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0
N: ttyUSB0
E: DEVNAME=/dev/ttyUSB0
E: SUBSYSTEM=tty
A: dev=188:0

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0
E: SUBSYSTEM=usb-serial
E: DRIVER=ftdi_sio

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
E: DRIVER=ftdi_sio
A: bInterfaceNumber=00

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
E: DRIVER=usb
A: idVendor=$vendor
A: idProduct=$product
EOF
  # The system's own rules stay out of sight, and udev's database of this test stays in the
  # namespace: its rules folder holds ours alone, and /run/udev is a fresh one.
  timeout 60 unshare -rm sh -c 'mount --bind "$1/rules" /usr/lib/udev/rules.d &&
    for d in /etc/udev/rules.d /run/udev; do [ -d "$d" ] && mount -t tmpfs none "$d"; done;
    umockdev-run --device "$1/device.umockdev" -- udevadm test /sys/class/tty/ttyUSB0' sh "$work"
  rm -rf "$work"
}

check_start() {
  [ -x "$TREE/usr/bin/vesk" ] || {
    fail "no unpacked package in $TREE"
    finish
  }
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" "$@"
  fi
  home=$(mktemp -d "$CHECK/home.XXXXXX")
  mkdir -p "$home/data" "$home/runtime" "$home/tmp" "$home/shows"
  chmod 700 "$home/runtime"
  trap 'stop_vesk; rm -rf "$home"' EXIT
  # A project of our own: the application module's folder with the state's project name.
  python3 - "$home/shows/stage.vesk" <<'EOF'
import json, sys, zipfile
module = "39d94a34-246a-4f4a-a9ec-997ca69e0e96"
content = json.dumps({"schema": "unknown", "schemaVersion": [1, 0, 1]})
state = {"quibel::server::ApplicationState": [
    {"id": "0d7b6a51-3c2e-4f8a-b1d9-6e4c2a9f8b17", "projectName": "Stage left"}]}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(module + "/", "")
    z.writestr(module + "/content.json", content)
    z.writestr(module + "/entities.json", json.dumps(state))
    z.writestr("content.json", content)
EOF
  # Nothing of the build tree on the paths: the system's programs, the display, a fresh home.
  (cd "$home/shows" && exec env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" \
    ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    TMPDIR="$home/tmp" QT_QPA_PLATFORM=xcb "$TREE/usr/bin/vesk" --simulated-amplifier stage.vesk \
    >"$home/stdout.txt" 2>"$home/stderr.txt") &
  VESK_PID=$!
  local logs="$home/data/Helvanor/Helvanor VESK/log"
  local window="" found=""
  for _ in $(seq 600); do
    kill -0 "$VESK_PID" 2>/dev/null || break
    # Known by its file's name, whatever name the file keeps inside.
    [ -n "$window" ] || window=$(xdotool search --all --pid "$VESK_PID" --name '^stage - Helvanor VESK$' 2>/dev/null | head -1 || true)
    [ -n "$found" ] || found=$(cat "$logs"/*.log 2>/dev/null | grep -m1 'adding pelko device' || true)
    [ -n "$window" ] && [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window \"stage - Helvanor VESK\": $(cat "$home/stderr.txt")"
  echo "window $window: $(xdotool getwindowname "$window" 2>/dev/null || true)"
  echo "found: ${found##*;}"
  [ -n "$found" ] || fail "the simulated amplifier was not found: $(cat "$logs"/*.log 2>/dev/null | tail -20)"
  grep -q "Simulated amplifier on $home/tmp/" "$home/stdout.txt" || fail "no simulated amplifier: $(cat "$home/stdout.txt")"

  # Everything of ours came from the unpacked tree.
  if kill -0 "$VESK_PID" 2>/dev/null; then
    local maps
    maps=$(awk '{print $6}' "/proc/$VESK_PID/maps" | sort -u)
    grep -F "$BUILD/bin/" <<<"$maps" && fail "vesk maps files of the build tree"
    for f in "$TREE/usr/lib/vesk/libpelko-client.so" "$TREE/usr/lib/vesk/QuibelClient/Control/libquibelclient-control.so"; do
      grep -qxF "$f" <<<"$maps" || fail "vesk did not load $f"
    done
    local child
    for child in $(pgrep -P "$VESK_PID" || true); do
      [ "$(readlink "/proc/$child/exe")" = "$TREE/usr/lib/vesk/tbx-amplifier-simulator" ] ||
        fail "vesk started $(readlink "/proc/$child/exe")"
    done
  fi
  grep -E "Failed to get image|is not installed|module .* not found" "$home/stderr.txt" "$logs"/*.log &&
    fail "vesk missed a file of its own"

  stop_vesk
  grep -q "Exit with RESULTCODE 0" "$home/stdout.txt" || fail "vesk did not end cleanly: $(tail -5 "$home/stdout.txt")"
  finish
}

VESK_PID=
stop_vesk() {
  [ -n "$VESK_PID" ] || return 0
  kill -TERM "$VESK_PID" 2>/dev/null || true
  for _ in $(seq 300); do
    kill -0 "$VESK_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$VESK_PID" 2>/dev/null || true
  wait "$VESK_PID" 2>/dev/null || true
  VESK_PID=
}

case "$MODE" in
  build) check_build ;;
  start) check_start "$@" ;;
  *)
    echo "usage: $0 build|start BUILD_DIR CHECK_DIR" >&2
    exit 2
    ;;
esac
