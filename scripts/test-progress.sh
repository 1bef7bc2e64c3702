#!/usr/bin/env bash
# test-progress.sh CTEST [ARGS...]: runs ctest (with --output-on-failure)
# and shows its run in little space: a passed test is only counted, a test
# that did not pass is shown whole, with its output, and ctest's summary
# follows as ctest prints it. The count is one line rewritten in place on a
# terminal, else a line at every tenth of the tests ("300/701 tests done,
# 0 failed"). Ends with ctest's exit status.
set -uo pipefail

status='^ *([0-9]+)/([0-9]+) Test +#[0-9]+: '
start='^ +Start +[0-9]+: '
summary='^[0-9]+% tests passed, [0-9]+ tests? failed out of ([0-9]+)$'
# What ctest calls a result that is no failure.
quiet='(Passed|\*\*\*Skipped|\*\*\*Not Run \(Disabled\)) +[0-9.]+ sec$'

progress() {
  local line done=0 total=0 failed=0 shown=0 tenth terminal='' in_failure='' past=''
  [ -t 1 ] && terminal=yes
  count() {
    if [ -n "$terminal" ]; then
      printf '\r\033[K%s/%s tests done, %s failed' "$done" "$total" "$failed"
    else
      tenth=$((done * 10 / total))
      if [ "$tenth" -gt "$shown" ]; then
        echo "$done/$total tests done, $failed failed"
        shown=$tenth
      fi
    fi
  }
  # A line of ctest's own, with the count line out of its way.
  say() {
    [ -n "$terminal" ] && [ "$total" -gt 0 ] && printf '\r\033[K'
    printf '%s\n' "$1"
  }
  # ctest's own status lines count up by one to the same total, and its
  # summary, of that total, comes after the last of them: a failed test's
  # output that looks like either (a test that runs ctest itself) is output.
  ours() {
    [[ $line =~ $status ]] && [ "${BASH_REMATCH[1]}" = $((done + 1)) ] &&
      { [ "$total" = 0 ] || [ "${BASH_REMATCH[2]}" = "$total" ]; }
  }
  while IFS= read -r line; do
    if [ -n "$past" ]; then
      printf '%s\n' "$line"
    elif [[ $line =~ $summary ]] && [ "$done" = "$total" ] && [ "${BASH_REMATCH[1]}" = "$total" ]; then
      # The count as it ended stays.
      if [ "$total" -gt 0 ]; then
        count
        [ -n "$terminal" ] && echo
      fi
      past=yes
      printf '\n%s\n' "$line"
    elif ours; then
      [[ $line =~ $status ]]
      done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
      in_failure=''
      if [[ $line =~ $quiet ]]; then
        count
      else
        failed=$((failed + 1))
        in_failure=yes
        say "$line"
      fi
    elif [[ $line =~ $start ]]; then
      if [ -n "$in_failure" ]; then
        in_failure=''
        count
      fi
    elif [ -n "$in_failure" ]; then
      # A failed test's output, whole.
      printf '%s\n' "$line"
    elif [ -n "$line" ]; then
      # What ctest says beside the tests.
      say "$line"
      [ -n "$terminal" ] && [ "$total" -gt 0 ] && count
    fi
  done
  [ -n "$terminal" ] && [ -z "$past" ] && [ "$total" -gt 0 ] && [ -z "$in_failure" ] && echo
  return 0
}

"$@" 2>&1 | progress
exit "${PIPESTATUS[0]}"
