#!/usr/bin/env bash
# Kernel code reaches the processor through the vector layer (primitives/simd/): a raw intrinsic or register
# type elsewhere is a second spelling of an operation the layer owns, and escapes its lane-by-lane tests.
# Processor control stays raw: the floating-point control register, prefetch, store fence, clearing the upper
# register halves, and the quiet scalar compares (a plain comparison compiles to the signalling form).
# Files still waiting for the move are listed below; one that no longer needs its place there fails the
# check too, so the list only shrinks.
# Usage: check_layer_use.sh PRIMITIVES_DIR
set -euo pipefail
dir=$1
pending=(
  iir/iir_complex_blocks.h # numerator sums: the compiler picks their operand order (NaN payloads)
)
allowed='_mm_(getcsr|setcsr|prefetch|sfence|ucomi(eq|lt|le|gt|ge|neq)_s[sd])\(|_mm256_zeroupper\(|_MM_HINT_[A-Z0-9]+'
found=$(grep -rnoE --include='*.h' --include='*.cpp' --include='*.inc' --include='*.cc' \
          '_mm(256)?_[a-z0-9_]+\(|__m(128|256)[di]?\b|_MM_[A-Z0-9_]+' "$dir" \
        | grep -v "^$dir/simd/" | grep -vE ":($allowed)\$" || true)
status=0
for f in "${pending[@]}"; do
  if ! grep -q "^$dir/$f:" <<< "$found"; then
    echo "$f is on the layer now: take it off the pending list"
    status=1
  fi
  found=$(grep -v "^$dir/$f:" <<< "$found" || true)
done
if [[ -n "$found" ]]; then
  echo "raw intrinsics outside the vector layer ($(echo "$found" | cut -d: -f1 | sort -u | wc -l) files):"
  echo "$found" | head -60 | sed 's/^/  /'
  status=1
fi
[[ $status -ne 0 ]] || echo "kernels use the vector layer only"
exit $status
