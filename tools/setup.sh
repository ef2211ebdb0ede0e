# Shared set-up of ./run and ./test: install what is missing, then configure and build.
# Sourced, not run; expects VELMORA_ROOT to be set by the caller.

# What building the programs (and their Debian package) and running them
# take: the compiler and the libraries, the fonts behind the old face names,
# and the Wayland plugin.
VELMORA_RUN_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-screensaver0-dev libxcb-randr0-dev
  libcanberra-dev
  fonts-dejavu-core fonts-liberation2
  qt6-wayland
  qt6-wayland-dev qt6-wayland-dev-tools libwayland-dev wayland-protocols plasma-wayland-protocols
  dpkg-dev file
)

# What the tests and the benchmarks take beyond that: the test and bench
# libraries, the X server and the tools that drive it, the compositors and
# the idle tool, Plasma's power manager (with the toolkit's Wayland plugin
# that it runs on), XScreenSaver (whose set-up the README gives), and the
# package checks.
VELMORA_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick strace
  python3
  weston sway swayidle wtype bubblewrap
  mutter gnome-shell gnome-session-bin kwin-wayland grim
  powerdevil qtwayland5
  dbus-x11 dbus-daemon python3-dbus man-db
  xscreensaver
  lintian appstream desktop-file-utils
  python3-gi
)

# The build of ./run (build-run/): the programs alone, without the tests and
# the benchmarks, in a folder of its own so that its cache and the tests'
# never meet.
VELMORA_RUN_BUILD_ARGS=(-DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF)

# The packages of the lists given by name that are not installed, one a line.
velmora_missing_packages() {
  local missing=() p list
  for list in "$@"; do
    local -n packages=$list
    for p in "${packages[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
  done
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
}

# velmora_install_packages LIST... (the names of the arrays above)
velmora_install_packages() {
  local missing
  mapfile -t missing < <(velmora_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
}

# velmora_build DIR [extra cmake args...]
# The arguments count when DIR is first configured; later builds keep its cache.
velmora_build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$VELMORA_ROOT" -B "$dir" -G Ninja "$@" >&2
  fi
  cmake --build "$dir" --parallel "$(nproc)" >&2
}
