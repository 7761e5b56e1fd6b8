#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks run-unprivileged.sh: as root it runs a reachable program as nobody with the filter, and
# skips, saying why, a program in a folder closed to other users; as an ordinary user it skips.
# Usage: run-unprivileged-test.sh RUN_UNPRIVILEGED_SCRIPT
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

mkdir "$work/open" "$work/closed"
for folder in open closed; do
  printf '#!/bin/sh\necho "as $(id -un): $*"\n' >"$work/$folder/program"
  chmod 755 "$work/$folder/program"
done
chmod 755 "$work" "$work/open"
chmod 700 "$work/closed"

output=$("$runner" "$work/open/program" '*ForAnOrdinaryUser')
code=$?
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
  [ $code = 0 ] || fail "open folder: exit code $code"
  [ "$output" = "as nobody: --gtest_filter=*ForAnOrdinaryUser" ] || fail "open folder: $output"
  output=$("$runner" "$work/closed/program" '*')
  code=$?
  [ $code = 77 ] || fail "closed folder: exit code $code, not skipped"
  case $output in
    "Skipped: user nobody cannot reach $work/closed/program"*) ;;
    *) fail "closed folder: $output" ;;
  esac
else
  [ $code = 77 ] || fail "not root: exit code $code, not skipped"
  case $output in
    Skipped:*) ;;
    *) fail "not root: $output" ;;
  esac
fi
exit $status
