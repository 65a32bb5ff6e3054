# Sourced by the scripts in this folder: installs the Debian packages that a
# build needs, and only those that are missing, so that the scripts work on a
# fresh machine and cost nothing on a prepared one.

# Whether a package (name or name:arch) is installed.
varez_package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Runs a command as root: directly when we are root, else through sudo.
varez_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "varez: need root (or sudo) to run: $*" >&2
    return 1
  fi
}

# varez_ensure_packages PACKAGE...
# Installs whichever of the packages are missing. Packages for i386 (name:i386)
# make the i386 architecture known first, when it is not yet.
varez_ensure_packages() {
  local missing=() need_i386=0 pkg
  for pkg in "$@"; do
    if ! varez_package_installed "$pkg"; then
      missing+=("$pkg")
      case "$pkg" in *:i386) need_i386=1 ;; esac
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "varez: installing missing packages: ${missing[*]}"
  if [ "$need_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    varez_as_root dpkg --add-architecture i386
  fi
  # Another package manager may hold the lock (an unattended upgrade): wait for
  # it, up to ten minutes, instead of failing at once.
  local lock=(-o DPkg::Lock::Timeout=600)
  if pgrep -x 'apt|apt-get|dpkg|unattended-upgr' >/dev/null 2>&1; then
    echo "varez: another package manager is running; waiting for it (up to 10 minutes)"
  fi
  varez_as_root env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" update -q
  varez_as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
}

# What building the library and the tool needs.
VAREZ_BUILD_PACKAGES=(cmake make g++ pkg-config libssl-dev libcli11-dev nlohmann-json3-dev)

# What the whole test suite needs on top: the test frameworks, the benchmark
# library (the benchmarks are compiled, not run), the openssl command line that
# checks encrypted files independently, clang (which also lays out the tables
# of virtual functions as Microsoft's compiler does, for the layout check) with
# its sanitizer and libFuzzer runtime (which clang only recommends), the
# 32-bit build's libraries, and what the tool's tests run beside it (git, groff
# for the manual page, script(1)).
VAREZ_TEST_PACKAGES=("${VAREZ_BUILD_PACKAGES[@]}" openssl python3 clang libclang-rt-14-dev clang-format
                     libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
                     g++-multilib libssl-dev:i386 libgtest-dev:i386 libgmock-dev:i386
                     git groff-base bsdutils)

# abidiff, which holds the library to its recorded binary interface
# (tests/abi/baseline/); without it those checks are skipped.
VAREZ_TEST_PACKAGES+=(abigail-tools)

# The Windows build: the mingw-w64 cross compiler with the posix thread model
# (std::thread and std::mutex), GoogleTest's sources to build for it, and
# wine to run its tests; llvm-dlltool (llvm) for varez.lib, and for the host
# built for Microsoft's ABI clang, lld-link (lld) and wine's C runtime headers
# and import libraries (libwine-dev:i386).
VAREZ_WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix googletest wine wine32:i386 llvm lld
                        libwine-dev:i386)
VAREZ_TEST_PACKAGES+=("${VAREZ_WINDOWS_PACKAGES[@]}")

# The Python package's tests: Debian's python3 with pytest, pip, setuptools
# and venv (pip installs into a virtual environment, offline), and mypy,
# which checks the package's type hints.
VAREZ_TEST_PACKAGES+=(python3-pytest python3-pip python3-setuptools python3-venv python3-mypy)

# The release packages (cmake/packaging.cmake) and their tests: file and
# dpkg-shlibdeps (dpkg-dev), which CPack's Debian generator runs, lintian,
# which checks the Debian packages, and makensis (nsis) for the Windows
# installer.
VAREZ_PACKAGING_PACKAGES=(file dpkg-dev lintian nsis)
VAREZ_TEST_PACKAGES+=("${VAREZ_PACKAGING_PACKAGES[@]}")
