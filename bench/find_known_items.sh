#!/usr/bin/env bash
# The finder finds items of the benchmark's pictures that it once missed:
# the small fields of a support ticket's sparse column (seed 1, picture 14),
# where the reader's line finding merged the rows of the labels and lost the
# values beside them; and IBANs that the reader misread on the page and
# reads right on a second look (seed 2, pictures 7 and 31).
# Usage: find_known_items.sh QUILTO_FIND_PICTURES QUILTO_CLI
set -euo pipefail
pictures=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pictures" --out "$dir/1" --seed 1 --count 15 >/dev/null
"$pictures" --out "$dir/2" --seed 2 --count 32 >/dev/null
status=0
# Each row: the picture, then the kind and a pattern of the text of an item
# it must find.
while IFS='|' read -r picture kind text; do
  found=$("$cli" find "$dir/$picture.png" --text)
  if ! grep -q -- "^$kind"$'\t'".*"$'\t'".*$text" <<<"$found"; then
    printf 'not found in %s: %s %s; found:\n%s\n' "$picture" "$kind" "$text" "$found"
    status=1
  fi
done <<'ITEMS'
1/find_014|email|laura+qgrt@outlook\.co\.uk
1/find_014|email|laura-qdx@support\.outlook\.de
1/find_014|iban|AT34 3913 5260 0757 4211
2/find_007|iban|ES8155802072794330100335
2/find_031|iban|BE32 7068 8213 7363
ITEMS
exit $status
