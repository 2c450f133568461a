#!/usr/bin/env bash
# The kit's reference as a reader opens it, offline: an index that links
# to the guide, the archive field tables and the flattened message; a page
# for every public class, each with its short description in the class
# list; every link to a page of its own leads to a file that is there; and
# no page, and no public header, sends the reader into the source tree.
set -euo pipefail
html=$1
source_dir=$2

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

[ -f "$html/index.html" ] || fail "no index.html in $html"
for page in md_writing_replicants md_ArchiveFields md_ControlArchiveFields md_MenuArchiveFields md_FlattenedMessage; do
	[ -f "$html/$page.html" ] || fail "no page $page"
	grep -q "href=\"$page.html\"" "$html/index.html" || fail "the index does not link to $page"
done
classes=$(sed -n 's/^class B_EXPORT \(B[A-Za-z]*\)\b.*/\1/p' "$source_dir"/platform/include/*.h | sort -u)
[ "$(wc -l <<<"$classes")" -ge 50 ] || fail "only $(wc -l <<<"$classes") public classes found"
for class in $classes; do
	[ -f "$html/class$class.html" ] || fail "no page for $class"
done
python3 - "$html" <<'PYTHON'
import html, os, re, sys
folder = sys.argv[1]
listing = open(os.path.join(folder, "annotated.html"), encoding="utf-8").read()
rows = re.findall(r'<td class="entry">.*?<a[^>]*>([^<]*)</a>.*?<td class="desc">(.*?)</td>', listing, re.S)
bare = [name for name, text in rows if not re.sub(r"<[^>]+>", "", text).strip()]
if len(rows) < 50 or bare:
    sys.exit(f"FAILED: {len(rows)} classes listed; without a description: {', '.join(bare)}")
for name in os.listdir(folder):
    if not name.endswith(".html"):
        continue
    text = open(os.path.join(folder, name), encoding="utf-8").read()
    for target in re.findall(r'href="([^"#:]+\.html)', text):
        if not os.path.exists(os.path.join(folder, target)):
            sys.exit(f"FAILED: {name} links to {target}, which is not there")
PYTHON
grep -rlF "$source_dir" "$html" && fail "pages name the source tree"
grep -nE '(platform|tests|docs)/[A-Za-z]+|[A-Za-z]+\.md\b|source tree' "$source_dir"/platform/include/*.h &&
	fail "a header points into the source tree"
echo "the reference: $(wc -l <<<"$classes") public classes with their pages, the guide and four pages of formats"
