#!/usr/bin/env bash
# The tree keeps to its one .clang-format: every C++ source of ours, as the
# formatter would write it. Names each file that it would change.
# Usage: source_format_test.sh <project folder>
set -euo pipefail
cd "${1:?usage: $0 <project folder>}"
formatter=$(command -v clang-format || true)
[[ -n $formatter ]] || { echo "clang-format is missing: scripts/setup --test installs it" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.inl')
else
    mapfile -t sources < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.inl')
fi
# A file removed from the work tree but not yet from git is no source any more.
present=()
for source in "${sources[@]}"; do [[ -f $source ]] && present+=("$source"); done
sources=("${present[@]}")
((${#sources[@]} > 0)) || { echo "no sources found in $PWD" >&2; exit 1; }
# One run for all: each place it would change is a line "FILE:LINE:COLUMN: error: ...".
status=0
said=$("$formatter" --dry-run --Werror "${sources[@]}" 2>&1 >/dev/null) || status=$?
if ((status != 0)); then
    mapfile -t off < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$said" | sort -u)
    ((${#off[@]} > 0)) || { echo "clang-format failed: $said" >&2; exit 1; }
    echo "not as .clang-format writes them (clang-format -i FILE...):"
    printf '  %s\n' "${off[@]}"
    exit 1
fi
echo "${#sources[@]} sources as .clang-format writes them"
