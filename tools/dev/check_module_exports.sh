#!/usr/bin/env bash
# Checks that a plug-in module's dynamic symbol table defines exactly the VST 2.4 entry points (VSTPluginMain
# and main): a host that loads several modules must never bind one module's calls to another's code.
# Usage: check_module_exports.sh MODULE
set -euo pipefail
module=$1
exports=$(nm -D --defined-only "$module" | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | sort -u)
expected=$(printf '%s\n' VSTPluginMain main | sort)
extra=$(comm -13 <(echo "$expected") <(echo "$exports"))
missing=$(comm -23 <(echo "$expected") <(echo "$exports"))
if [[ -n "$extra" || -n "$missing" ]]; then
  [[ -z "$missing" ]] || echo "$module does not export:" $missing
  if [[ -n "$extra" ]]; then
    echo "$module exports more than the entry points:"
    echo "$extra" | head -40 | sed 's/^/  exports /'
  fi
  exit 1
fi
echo "$module exports the entry points only"
