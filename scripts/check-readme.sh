#!/usr/bin/env bash
# Runs every command that README.md shows on the built programs, exactly as
# written, in a scratch directory, and fails on the first one that fails:
#
#   scripts/check-readme.sh [BUILD_DIR]     (default: build/)
#
# The commands are the README's indented lines (a line ending in "\" goes on
# on the next one) that start with build/, mpirun, mkdir or cp, in the order
# of the README, so that a later command finds what an earlier one wrote.
# In the scratch directory build/ leads to BUILD_DIR and examples/ to the
# repository's examples; everything a command writes stays there.
#
# The set-up commands (the README's lines that start with scripts/) take
# minutes and are not run: each must be an executable script, and every
# program that a README command runs from build/ must be among the targets
# that scripts/run-example.sh builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
readme="$root/README.md"

# The README's command lines, one logical line each.
commands=$(awk '
  /^    / {
    line = $0; sub(/^ +/, "", line)
    if (pending != "") { line = pending " " line; pending = "" }
    if (line ~ /\\$/) { sub(/ *\\$/, "", line); pending = line; next }
    print line
    next
  }
  { pending = "" }' "$readme")

failed=0
setup_targets=$(grep -- '--target' "$root/scripts/run-example.sh" || true)
while IFS= read -r line; do
  case "$line" in
    scripts/*)
      script=${line%% *}
      if [ ! -x "$root/$script" ]; then
        echo "README: $script is not an executable script" >&2
        failed=1
      fi
      ;;
  esac
  for program in $(grep -o 'build/[A-Za-z0-9_/.-]*' <<<"$line" | grep -v '/$' || true); do
    name=${program##*/}
    case "$line" in build/*|mpirun*) ;; *) continue ;; esac
    if ! grep -qw -- "$name" <<<"$setup_targets"; then
      echo "README runs $program, which scripts/run-example.sh does not build" >&2
      failed=1
    fi
  done
done <<<"$commands"
[ "$failed" -eq 0 ] || exit 1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ln -s "$build" "$scratch/build"
ln -s "$root/examples" "$scratch/examples"
# MPI as root (containers, CI); the MPI library keeps memory to its end on
# purpose, so a sanitized build must not count that as a leak.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

count=0
while IFS= read -r line; do
  case "$line" in
    build/*|mkdir\ *|cp\ *) env=() ;;
    mpirun\ *) env=(ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0") ;;
    *) continue ;;
  esac
  count=$((count + 1))
  if ! (cd "$scratch" && env ${env[@]+"${env[@]}"} bash -c "$line") </dev/null >"$scratch/.log" 2>&1; then
    echo "README command failed: $line" >&2
    cat "$scratch/.log" >&2
    exit 1
  fi
done <<<"$commands"
echo "check-readme: $count README commands ran"
