#!/usr/bin/env bash
# Fails, naming the files, when a C++ source is not as clang-format (the
# .clang-format at the root) would write it. Fix with:
#   clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find app imilib tests bench res -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if ! clang-format --dry-run -Werror "${files[@]}" 2>/dev/null; then
    echo "These files are not formatted (clang-format -i FILE):" >&2
    for f in "${files[@]}"; do
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f" >&2
    done
    exit 1
fi
