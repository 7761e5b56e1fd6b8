#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's libvips module defines nothing the program defines: each unit of the tool, and
# its state, is in the process once, the module bound to the program's copy. Templates and
# inline functions, which any object file may carry, are weak symbols and left out.
#
#   module-symbols-test.sh PROGRAM MODULE
set -euo pipefail
strong() { nm -D --defined-only "$1" | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort -u; }
both=$(comm -12 <(strong "$1") <(strong "$2"))
if [[ -n $both ]]; then
  echo "defined in both the program and its module:"
  c++filt <<<"$both"
  exit 1
fi
echo "the module defines $(strong "$2" | wc -l) symbols, none of the program's"
