#!/usr/bin/env bash
# Runs a Qt Test suite through wine, where the suite's standard output arrives
# empty: the suite writes its report to a file, which is then printed.
#
#   qtest_through_file.sh REPORT EMULATOR SUITE [ARGUMENTS...]
set -euo pipefail
report=$1
shift
rm -f "$report"
status=0
"$@" -o "$report,txt" || status=$?
cat "$report" 2>/dev/null || echo "ERROR: the suite wrote no report (exit status $status)" >&2
exit "$status"
