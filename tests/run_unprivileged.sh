#!/usr/bin/env bash
# The tests of files that cannot be written skip themselves under root, whom
# permission bits do not stop. Run as root, this runs them again as the
# unprivileged user nobody, from a copy of their programs that nobody can read.
#   tests/run_unprivileged.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "${1:?usage: run_unprivileged.sh BUILD_DIR}" && pwd)
[[ $(id -u) -eq 0 ]] || exit 0

FILTER='*CannotBeCreated*:*ReadOnly*:*CannotBeWritten*:*CannotBeRead*'
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
mkdir -m 700 "$WORK/runtime"
chown nobody "$WORK/runtime"
failures=0
for program in files/files_tests files/inifile_tests gui/gui_tests; do
  [[ -x $BUILD/tests/$program ]] || continue
  cp "$BUILD/tests/$program" "$WORK/"
  name=$(basename "$program")
  if ! (cd "$WORK" && env -i PATH=/usr/bin:/bin HOME="$WORK" TMPDIR=/tmp QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$WORK/runtime" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "./$name" --gtest_filter="$FILTER" --gtest_brief=1); then
    echo "unprivileged $name: FAILED"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
