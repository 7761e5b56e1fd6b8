#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a name in the project's sources breaks the naming rule of .clang-tidy. Checks every
# source file the build compiles (build/compile_commands.json), with the headers they include;
# code only another configuration compiles (Windows branches, bench/, fuzz/) is checked by running
# this with UNSLANT_BUILD_DIR set to that configuration's build folder.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${UNSLANT_BUILD_DIR:-$top/build}
db=$build/compile_commands.json
if [[ ! -f $db ]]; then
  echo "check-naming: $db is missing; configure first (scripts/setup.sh)" >&2
  exit 1
fi

# The project's own sources, not those that moc and rcc generate in the build folder.
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" |
  grep -E "^$top/(options|ui|runner|unslant|tests|bench|fuzz)/" | sort -u)

status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet 2> >(grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^[0-9]+ warnings? treated as errors?$' >&2) ||
  status=1
if ((status == 0)); then
  echo "Naming: the ${#files[@]} source files of the build follow the rule"
else
  echo "Naming: some names break the rule of .clang-tidy (above)" >&2
fi
exit "$status"
