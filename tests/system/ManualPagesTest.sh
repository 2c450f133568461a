#!/usr/bin/env bash
# Every manual page in the repository renders with man -l without a
# warning, names itself in its NAME section, and has a SYNOPSIS, an
# EXIT STATUS and a SEE ALSO section.
set -euo pipefail
source_dir=$1
shopt -s nullglob
pages=("$source_dir"/doc/man/*.1)
[ ${#pages[@]} -ge 7 ] || { echo "FAILED: only ${#pages[@]} manual pages found" >&2; exit 1; }
failed=0
for page in "${pages[@]}"; do
	name=$(basename "$page" .1)
	warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
	if [ -n "$warnings" ]; then
		echo "FAILED: $page renders with warnings:" >&2
		echo "$warnings" >&2
		failed=1
	fi
	text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
	grep -qE "^ +$name - " <<<"$text" || { echo "FAILED: $page does not name $name" >&2; failed=1; }
	for section in SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
		grep -qx "$section" <<<"$text" || { echo "FAILED: $page has no $section" >&2; failed=1; }
	done
done
[ "$failed" -eq 0 ] && echo "${#pages[@]} manual pages render without warnings"
exit "$failed"
