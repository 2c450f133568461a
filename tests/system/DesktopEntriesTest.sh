#!/usr/bin/env bash
# Every desktop entry in the repository passes desktop-file-validate with
# neither an error, a warning nor a hint (more than one main category, say,
# which lists a program twice in a menu).
set -euo pipefail
source_dir=$1
mapfile -t entries < <(find "$source_dir" \( -name '.git' -o -name 'build*' \) -prune -o -name '*.desktop' -print | sort)
[ ${#entries[@]} -ge 2 ] || { echo "FAILED: only ${#entries[@]} desktop entries found" >&2; exit 1; }
failed=0
for entry in "${entries[@]}"; do
	status=0
	report=$(desktop-file-validate "$entry" 2>&1) || status=$?
	if [ "$status" -ne 0 ] || grep -qE ': (error|warning|hint): ' <<<"$report"; then
		echo "FAILED: $entry" >&2
		echo "$report" >&2
		failed=1
	fi
done
[ "$failed" -eq 0 ] && echo "${#entries[@]} desktop entries valid"
exit "$failed"
