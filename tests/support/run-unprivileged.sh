#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the tests of a GoogleTest program that need an ordinary user once more as "nobody", since
# root writes into read-only files and folders. Decided when the tests run, not when the build is
# configured; exits with 77 (skipped) and the reason when there is nothing to do or it cannot be
# done. Usage: run-unprivileged.sh PROGRAM FILTER
program=$1
filter=$2
skipped=77

if [ "$(id -u)" != 0 ]; then
  echo "Skipped: the tests already run as an ordinary user"
  exit $skipped
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "Skipped: setpriv is not installed, so the tests cannot run as nobody"
  exit $skipped
fi
as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
# A folder on the way to the program may be closed to other users (a 0700 temporary folder).
if ! $as_nobody test -x "$program"; then
  echo "Skipped: user nobody cannot reach $program; a folder on its way is closed to other users"
  exit $skipped
fi
exec $as_nobody "$program" --gtest_filter="$filter"
