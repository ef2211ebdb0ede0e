# Shared set-up of ./run and ./test: install what is missing, then configure and build.
# Sourced, not run; expects VELMORA_ROOT to be set by the caller.

VELMORA_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev
  libcanberra-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
  xvfb xauth xdotool x11-utils imagemagick strace
  python3
  dpkg-dev file
  weston qt6-wayland x11-xserver-utils
  lintian dbus-x11 man-db
)

velmora_missing_packages() {
  local missing=() p
  for p in "${VELMORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
}

velmora_install_packages() {
  local missing
  mapfile -t missing < <(velmora_missing_packages)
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
velmora_build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$VELMORA_ROOT" -B "$dir" -G Ninja "$@" >&2
  fi
  cmake --build "$dir" --parallel "$(nproc)" >&2
}
