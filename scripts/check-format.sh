#!/usr/bin/env bash
# Fails, naming the files, when a C++ source is not as clang-format (the
# .clang-format at the root) would write it. Fix with:
#   clang-format -i $(git ls-files '*.cpp' '*.h')
# The style is kept with one major version of clang-format (Debian 12's 14):
# other versions format some constructs differently, so with them the check
# is skipped rather than failing a build.
set -euo pipefail
cd "$(dirname "$0")/.."
readonly STYLE_MAJOR=14
version=$(clang-format --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p' | head -n1)
if [ "$version" != "$STYLE_MAJOR" ]; then
    echo "Format check skipped: the style is kept with clang-format $STYLE_MAJOR, this is ${version:-none}."
    exit 0
fi
mapfile -t files < <(find app imilib tests bench res -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! clang-format --dry-run -Werror "${files[@]}" 2>/dev/null; then
    echo "These files are not formatted (clang-format -i FILE):" >&2
    for f in "${files[@]}"; do
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f" >&2
    done
    exit 1
fi
