#!/usr/bin/env bash
# make_folder.sh DEST [N]: the standard benchmark folder, N camera JPEGs
# (2000 unless N is given), img00000.jpg onwards: eight files of the test
# corpus of different makers and sizes, one full-size photo among them, taken
# in turn (each copy keeps its file's ending). The corpus is the one the
# tests read: the folder named by ORVELLA_CORPUS_DIR, else ../shared/corpus
# beside the checkout.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
corpus=${ORVELLA_CORPUS_DIR:-$here/../../shared/corpus}
dest=${1:?usage: make_folder.sh DEST [N]}
count=${2:-2000}
if ! [[ $count =~ ^[0-9]+$ ]]; then
    echo "make_folder.sh: N must be a whole number, not '$count'" >&2
    exit 2
fi

files=(Reagan.jpg exiv2-nikon-d70.jpg exiv2-bug884c.jpg exiv2-canon-eos-20d.jpg
    exiv2-bug2565.jpg 32-lens_data.jpeg Olympus2.jpg Sony.jpg)
for f in "${files[@]}"; do
    if [ ! -f "$corpus/$f" ]; then
        echo "make_folder.sh: $corpus/$f is missing (set ORVELLA_CORPUS_DIR to the corpus)" >&2
        exit 1
    fi
done

mkdir -p "$dest"
for ((i = 0; i < count; i++)); do
    f=${files[i % ${#files[@]}]}
    cp "$corpus/$f" "$dest/img$(printf %05d "$i").${f##*.}"
done
