#!/usr/bin/env bash
# Makes core/data/pinyin.txt again from the Han-Latin transform that ICU carries. Needs Debian's
# g++ and libicu-dev (tools/setup.sh does not install them: the table is committed, and only
# someone who wants to remake it runs this).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -o "$work/make_pinyin_table" "$here/make_pinyin_table.cpp" $(pkg-config --cflags --libs icu-i18n icu-uc)
mkdir -p "$root/core/data"
"$work/make_pinyin_table" >"$root/core/data/pinyin.txt"
echo "wrote $root/core/data/pinyin.txt ($(wc -c <"$root/core/data/pinyin.txt") bytes)"
