#!/usr/bin/env bash
# The command line of the real program, with no display: what it prints, its
# status, and that input it refuses changes nothing.
#   cli.sh QUORVANE
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-cli-XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# run NAME EXPECTED-STATUS ARGS...: the program in $work/home, its output in $out and $err.
run() {
  local name=$1 want=$2
  shift 2
  (cd "$work/home" && "$QV" "$@") >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  [ "$status" -eq "$want" ] || fail "$name: status $status, not $want (stderr: $err)"
}

mkdir "$work/home" "$work/folder"
printf '/usr/bin/kept|3\n' >"$work/folder/data.txt"
before=$(md5sum <"$work/folder/data.txt")

run "version" 0 --version
[[ "$out" =~ ^quorvane\ [0-9]+\.[0-9]+ ]] || fail "version: printed '$out'"
[ -z "$err" ] || fail "version: wrote to stderr: $err"

run "help" 0 --help
[[ "$out" == *"--dir FOLDER"* && "$out" == *"--version"* ]] || fail "help: printed '$out'"
run "help after --dir" 0 --dir "$work/folder" --help
[[ "$out" == Usage:* ]] || fail "help after --dir: printed '$out'"

# Refused input: status 2, one message naming what was wrong, nothing written.
bad() {  # bad NAME EXPECTED-TEXT ARGS...
  local name=$1 text=$2
  shift 2
  run "$name" 2 "$@"
  [[ "$err" == *"$text"* ]] || fail "$name: stderr '$err' does not say '$text'"
  [ -z "$out" ] || fail "$name: printed '$out'"
}
bad "unknown option" "unknown option '--bogus'" --bogus
bad "short option" "unknown option '-x'" -x
bad "dir without value" "needs a value" --dir
bad "empty dir" "needs a folder" --dir ""
bad "operand" "unexpected argument 'stray'" stray
bad "two actions" "cannot be combined" --help --version
bad "missing folder" "No such folder" --dir "$work/none"
bad "file as folder" "Not a folder" --dir "$work/folder/data.txt"
bad "unknown after dir" "unknown option" --dir "$work/folder" --nope

[ "$(md5sum <"$work/folder/data.txt")" = "$before" ] || fail "data.txt changed"
[ "$(ls -A "$work/home")" = "" ] || fail "files appeared in the starting folder: $(ls -A "$work/home")"
[ "$(ls -A "$work/folder")" = "data.txt" ] || fail "files appeared in the folder: $(ls -A "$work/folder")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "passed"
