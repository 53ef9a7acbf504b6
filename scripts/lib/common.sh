# Shared by the project's scripts: installs the Debian packages the build needs
# when dpkg shows them missing, and configures and builds a tree.

ORVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ORVO_PACKAGES=(cmake ninja-build g++ clang-format libgtest-dev libgmock-dev libbenchmark-dev
               libsqlite3-dev python3 locales clang-14 libclang-rt-14-dev)

orvo_install_packages() {
  local missing=()
  for package in "${ORVO_PACKAGES[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# orvo_install_command <command> <package>: installs the Debian package when
# the command is not found at all (a command from elsewhere, such as an npm
# bundled with nodejs, is kept: Debian's would conflict with it). A failed
# install is reported and left to the caller, which may do without.
orvo_install_command() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "Installing $2 for $1"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  { $sudo apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$2"; } ||
    { echo "Could not install $2" >&2; return 1; }
}

# orvo_configure <build dir> <cmake options...>: the project's own builds treat
# warnings as errors.
orvo_configure() {
  local dir=$1
  shift
  cmake -S "$ORVO_ROOT" -B "$dir" -G Ninja -DORVO_WERROR=ON "$@"
}

# orvo_compile <build dir> [targets...]: everything when no target is named.
orvo_compile() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" --parallel "${ORVO_JOBS:-$(nproc)}" "${targets[@]}"
}

# orvo_build <build dir> <cmake options...>: configures and builds everything.
orvo_build() {
  orvo_configure "$@"
  orvo_compile "$1"
}

# The number readers are tested under a locale whose decimal separator is a
# comma; make one when the machine can (the test skips itself otherwise).
orvo_ensure_comma_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v localedef >/dev/null 2>&1 && [ -f /usr/share/i18n/locales/de_DE ] || return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
}
