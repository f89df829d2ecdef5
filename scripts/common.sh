# Shared set-up of run.sh and test.sh: the Debian packages the project needs,
# then a CMake configuration in the given build folder.

# What building and running the program needs.
ORVELLA_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-image-formats-plugins libexiv2-dev libexpat1-dev libxml2-dev libfreexl-dev libtiff-dev
    fonts-dejavu-core
)

# What the tests add: GoogleTest, the independent readers of what we write
# (exiftool, exiv2, xmllint, a reader of Excel files, ImageMagick and dcraw
# for the pictures, strace for the replacement's fault tests), the debugger that
# reads crash dumps, the desktop files' validators, the formatter, and the
# tools that make and check the Debian package.
ORVELLA_TEST_PACKAGES=(
    libgtest-dev locales
    libimage-exiftool-perl exiv2 libxml2-utils libspreadsheet-parseexcel-perl lldb imagemagick dcraw strace
    desktop-file-utils appstream clang-format
    dpkg-dev file lintian man-db
    bindfs
)

# orvella_install_packages <package...>
orvella_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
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
        echo "Some packages are missing. Install them (as root, or with sudo) with:"
        echo "apt-get update"
        echo "apt-get install --no-install-recommends ${missing[*]}"
        return 1
    fi
}

# orvella_configure <build-dir> [cmake options...]: configures again when the
# options differ from the last time (CI's -Werror on a folder built without it).
# A corpus named in the environment (ORVELLA_CORPUS_DIR) is passed on, so that
# it also holds for a folder configured before.
orvella_configure() {
    local dir=$1
    shift
    [ -z "${ORVELLA_CORPUS_DIR:-}" ] || set -- "$@" "-DORVELLA_CORPUS_DIR=$ORVELLA_CORPUS_DIR"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/orvella-options" 2>/dev/null)" != "$*" ]; then
        cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || return 1
        echo "$*" >"$dir/orvella-options"
    fi
}

orvella_jobs() {
    nproc 2>/dev/null || echo 2
}
