# Shared set-up of run.sh and test.sh: the Debian packages the project needs,
# then a CMake configuration in the given build folder.

ORVELLA_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-image-formats-plugins libexiv2-dev libexpat1-dev libxml2-dev libfreexl-dev libtiff-dev
    libgtest-dev fonts-dejavu-core locales
    libimage-exiftool-perl exiv2 libxml2-utils libspreadsheet-parseexcel-perl lldb imagemagick dcraw strace
    desktop-file-utils appstream clang-format
)

orvella_install_packages() {
    local missing=()
    local p
    for p in "${ORVELLA_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
            echo "apt-get could not install the packages above." >&2
            return 1
        }
    else
        echo "Some packages are missing. Install them with:"
        echo "sudo apt-get install ${missing[*]}"
        return 1
    fi
}

# orvella_configure <build-dir> [cmake options...]
orvella_configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || return 1
    fi
}

orvella_jobs() {
    nproc 2>/dev/null || echo 2
}
