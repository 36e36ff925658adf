#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) on C++ files, with the compile commands of a
# build folder (configured and built, for the generated headers):
#   bash scripts/check-tidy.sh <build-dir> [file.cpp ...]
# Without files: the .cpp files changed on this branch since it left main
# (committed or not), and for a changed header the .cpp file beside it.
# Exits non-zero on any finding. The whole tree takes many minutes, which is
# why the test command checks only what changed.
set -euo pipefail
build_dir=${1:?build dir}
shift
cd "$(dirname "$0")/.."
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed (scripts/install-deps.sh --tests)" >&2; exit 1; }
[[ -f "$build_dir/compile_commands.json" ]] || { echo "no $build_dir/compile_commands.json: configure the build first" >&2; exit 1; }

# A unity build compiles several files as one: clang-tidy gets a command per
# file instead, so that each is checked alone.
/usr/bin/python3 scripts/per-file-compile-commands.py "$build_dir"
commands="$build_dir/per-file"

files=("$@")
if ((${#files[@]} == 0)) && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  base=""
  for branch in main origin/main; do
    if git rev-parse -q --verify "$branch^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$branch")
      break
    fi
  done
  # On main itself (or without it), the last commit is what changed.
  if [[ -z "$base" || "$base" == "$(git rev-parse HEAD)" ]]; then
    base=$(git rev-parse -q --verify HEAD~1 || true)
  fi
  mapfile -t changed < <({
    [[ -n "$base" ]] && git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'
  } | sort -u)
  for file in "${changed[@]}"; do
    [[ "$file" == *.h ]] && file="${file%.h}.cpp"
    [[ -f "$file" ]] && grep -qF "\"$PWD/$file\"" "$commands/compile_commands.json" && files+=("$file")
  done
  mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u | sed '/^$/d')
fi
if ((${#files[@]} == 0)); then
  echo "clang-tidy: no changed C++ files"
  exit 0
fi
# clang-tidy counts the warnings it suppressed in system headers on stderr.
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 4 clang-tidy -p "$commands" --quiet \
  2> >(grep -v '^[0-9]* warnings\? generated\.$' >&2)
echo "clang-tidy: ${#files[@]} files checked"
