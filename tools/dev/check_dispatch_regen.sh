#!/usr/bin/env bash
# Regenerates the dispatch files from the operation list (primitives/core/dispatch_operations.txt) and
# primitives/vp.h, and the families' declaration headers and copy tables from their kernel lists
# (primitives/<family>/kernels.txt) with the FFT kernel table, and compares them with the copies under TREE
# (the source tree, or a planted copy in the check's own test): a hand edit, or a list changed without
# regenerating, fails.
# Usage: check_dispatch_regen.sh GENERATOR TREE OUTDIR
set -eu
gen=$1 tree=$2 out=$3
rm -rf "$out"
python3 "$gen" --out "$out"
status=0
for f in $(python3 "$gen" --list); do
  if ! diff -u "$tree/$f" "$out/$f" > /dev/null; then
    echo "$f differs from what tools/dev/gen_dispatch.py generates" >&2
    status=1
  fi
done
exit $status
