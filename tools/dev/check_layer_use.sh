#!/usr/bin/env bash
# Kernel code reaches the processor through the vector layer (primitives/simd/): a raw intrinsic or register
# type elsewhere is a second spelling of an operation the layer owns, and escapes its lane-by-lane tests.
# Processor control stays raw: the floating-point control register, prefetch, store fence, clearing the upper
# register halves, and the quiet scalar compares (a plain comparison compiles to the signalling form).
# The floors: core/ and simd/ are the ground, the families (basic/ fft/ fir/ iir/ math/) stand on them and the
# class wiring (wiring/) on the families, so no include of core/ or simd/ reaches up into a family or the wiring.
# Usage: check_layer_use.sh PRIMITIVES_DIR
set -euo pipefail
dir=$1
allowed='_mm_(getcsr|setcsr|prefetch|sfence|ucomi(eq|lt|le|gt|ge|neq)_s[sd])\(|_mm256_zeroupper\(|_MM_HINT_[A-Z0-9]+'
found=$(grep -rnoE --include='*.h' --include='*.cpp' --include='*.inc' --include='*.cc' \
          '_mm(256)?_[a-z0-9_]+\(|__m(128|256)[di]?\b|_MM_[A-Z0-9_]+' "$dir" \
        | grep -v "^$dir/simd/" | grep -vE ":($allowed)\$" || true)
if [[ -n "$found" ]]; then
  echo "raw intrinsics outside the vector layer ($(echo "$found" | cut -d: -f1 | sort -u | wc -l) files):"
  echo "$found" | head -60 | sed 's/^/  /'
  exit 1
fi
up=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' \
       '^\s*#\s*include\s+"(basic|fft|fir|iir|math|wiring)/' "$dir/core" "$dir/simd" 2>/dev/null || true)
if [[ -n "$up" ]]; then
  echo "includes from the ground floor (core/, simd/) up into the families or the wiring:"
  echo "$up" | head -60 | sed 's/^/  /'
  exit 1
fi
echo "kernels use the vector layer only; core/ and simd/ include nothing above them"
