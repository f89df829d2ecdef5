# Fresh Debian roots made with mmdebstrap, for .ci/run and check-package.sh
# (as root). Whoever makes one removes it with orvella_remove_root on every
# way out (a trap), which takes the mounts away first.

# The Debian mirror this machine's apt uses.
orvella_debian_mirror() {
    local mirror
    mirror=$(sed -n -e 's|^URIs:[[:space:]]*\(http[^[:space:]]*/debian\)/*[[:space:]]*$|\1|p' \
        -e 's|^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\(http[^[:space:]]*/debian\)/*[[:space:]].*|\2|p' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        head -n1)
    echo "${mirror:-http://deb.debian.org/debian}"
}

# orvella_make_root <suite> <folder> [package...]: a minimal root with apt,
# /proc and /dev mounted.
orvella_make_root() {
    local suite=$1 root=$2
    shift 2
    local include
    include=$(IFS=,; echo "ca-certificates${*:+,$*}")
    mmdebstrap --quiet --variant=apt --include="$include" "$suite" "$root" "$(orvella_debian_mirror)"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
}

# orvella_in_root <folder> <command>: runs a shell command inside, as root,
# with a clean environment.
orvella_in_root() {
    chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        /bin/bash -c "$2"
}

# orvella_bind_read_only <folder> <root> <path in root>: the folder seen
# read-only inside the root.
orvella_bind_read_only() {
    mkdir -p "$2$3"
    mount --bind "$1" "$2$3"
    mount -o remount,bind,ro "$2$3"
}

# orvella_remove_root <folder>: takes every mount inside away (the deepest
# first); never removes through a mount that is still there.
orvella_remove_root() {
    local root=$1 mount
    [ -n "$root" ] && [ -d "$root" ] || return 0
    # What the root's programs left running (an agent, a bus) holds its mounts.
    local proc
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    sleep 1
    umount -R "$root/proc" 2>/dev/null || true
    umount -R "$root/dev" 2>/dev/null || true
    for mount in $(awk -v inside="$root/" 'index($2, inside) == 1 { print $2 }' /proc/self/mounts | sort -r); do
        umount "$mount" 2>/dev/null || true
    done
    if grep -q " $root/" /proc/self/mounts; then
        echo "$root still has mounts; left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
}
