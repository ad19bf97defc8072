#!/usr/bin/env bash
# Installs every Debian package the build, the tests and vesk need; quick when all are there.
# With VESK_STAMP_DIR (a build folder) it checks the packages only when their list changed since
# the last successful run there: a fresh clone, as in CI, has no stamp and checks them all.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtdeclarative5-dev libqt5serialport5-dev qtquickcontrols2-5-dev
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
  qml-module-qtquick-controls2 qml-module-qtquick-shapes qml-module-qttest
  qtdeclarative5-dev-tools
  libboost-all-dev
  libzmq3-dev cppzmq-dev
  libflatbuffers-dev flatbuffers-compiler
  nlohmann-json3-dev
  libpoco-dev
  libfftw3-dev
  libudev-dev umockdev libumockdev-dev
  libavahi-compat-libdnssd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
  libx11-dev                           # vesk window test: the windows as the X server sees them
  xdotool                              # end-to-end run: real pointer and keyboard input
  qml-module-qtquick-dialogs           # client: file and message dialogs
  qml-module-qtquick-controls          # client: Controls 1 (dialogs need it)
  qml-module-qtquick-privatewidgets    # client: native dialog back-end
  qml-module-qt-labs-folderlistmodel   # client: file lists of the dialogs
  qml-module-qt-labs-settings          # client: persisted window settings
  fonts-open-sans                      # source of the Tamsel Sans resource fonts
  python3-fonttools                    # renames the font family at build time
  fonts-material-design-icons-iconfont # glyphs drawn into the icon assets
  libssl-dev                           # aes70: TLS with a pre-shared key for secure OCP.1
  openssl                              # aes70 tests: s_client as an independent TLS-PSK peer
  poppler-utils                        # guide test: reads the built quick start guide back
  fonts-dejavu-core                    # the guide's text and monospace faces
  xdg-utils                            # Help: xdg-open shows the guide with the desktop's viewer
  librsvg2-bin                         # packaging: the icon's PNG sizes from its SVG
  dpkg-dev file                        # packaging: CPack's dependency look-up (dpkg-shlibdeps)
  desktop-file-utils shared-mime-info  # package check: the desktop entry and the file type
  udev python3                         # package check: udevadm test on the rule, a project file
)

# Node.js and npm drive the AES70.js peer check; take Debian's only where none is installed.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

STAMP=
if [ -n "${VESK_STAMP_DIR:-}" ]; then
  STAMP="$VESK_STAMP_DIR/.install-deps.stamp"
  LIST_HASH=$(printf '%s\n' "${PACKAGES[@]}" | sha256sum | cut -d' ' -f1)
  [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$LIST_HASH" ] && exit 0
fi
remember() {
  if [ -n "$STAMP" ]; then
    mkdir -p "$VESK_STAMP_DIR"
    echo "$LIST_HASH" >"$STAMP"
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  remember
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
remember
