#!/usr/bin/env bash
# The finder reads the small fields of a support ticket's sparse column:
# picture 14 of the benchmark's seed 1, where the reader's line finding once
# merged the rows of the labels and lost the values beside them.
# Usage: find_field_column.sh QUILTO_FIND_PICTURES QUILTO_CLI
set -euo pipefail
pictures=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$pictures" --out "$dir" --seed 1 --count 15 >/dev/null
found=$("$cli" find "$dir/find_014.png" --text)
status=0
for item in $'email\t.*\tlaura+qgrt@outlook.co.uk' $'iban\t.*\tAT34 3913 5260 0757 4211' \
  $'email\t.*laura-qdx@support.outlook.de'; do
  grep -q -- "^$item" <<<"$found" || { echo "not found: ${item//$'\t'/ }"; status=1; }
done
((status == 0)) || printf 'found:\n%s\n' "$found"
exit $status
