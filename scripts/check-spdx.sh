#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file of the repository does not carry the licence identifier.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "Licence identifiers: not a git checkout, not checked"
  exit 0
fi
missing=0
while IFS= read -r -d '' file; do
  case $file in
    *.cpp | *.h | *.h.in | *.rc | *.sh | *.py | *.cmake | CMakeLists.txt | */CMakeLists.txt | .ci/run) ;;
    *) continue ;;
  esac
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "no SPDX-License-Identifier: $file"
    missing=1
  fi
done < <(git ls-files -z)
((missing == 0)) && echo "Licence identifiers: every source file carries one"
exit "$missing"
