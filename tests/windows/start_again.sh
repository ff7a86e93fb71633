# Sourced by the package checks, after their run(), which leaves its exit code in $status and the
# program's stderr in "$work/err".
#
# Once, in CI, kronel.exe's start ended at once with an error status and without a word, and it never
# recurred in a hundred runs on the same build: a failed first start is shown and tried once more, with
# Wine's own error messages on, so that a fault of the program still fails the check and says why. A
# start that did not end in time (status 124) is not tried again: a hang is the program's.
start_again() {
  [ "$status" != 124 ] || return 124
  printf 'kronel.exe failed at its first start (exit status %s); once more:\n' "$status"
  cat "$work/err"
  WINEDEBUG=err+all
  again=0
  run "$@" || again=$?
  WINEDEBUG=-all
  return $again
}
