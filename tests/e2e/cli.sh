#!/usr/bin/env bash
# The command line of the real program, with no display, against real
# processes: --set, --list and --remove on data.txt and on the running
# instances; refused input (status 2, nothing changed); what a --set path
# names (a link, a folder, nothing, a #! script); lines of mask 0; output that
# cannot be written; --headless pinning an
# instance started after it and ending on SIGTERM and SIGINT with status 0
# and the rules saved, taking a --set made while it runs; one resident copy
# per folder. Run for the windowed program and for the one with no windows
# (and no Qt), whose plain start is refused.
#   cli.sh QUORVANE SLEEPER [windowless]
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")
# Messages start with the name the program was run by.
prog=$(basename "$QV")
SLEEPER=$(realpath "$2")
windowless=${3:-}

# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

end_signal=KILL
make_work cli
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A program of a path of the test's own, with capitals, as rules hold any case.
mkdir "$work/home" "$work/folder" "$work/Bin"
cp "$SLEEPER" "$work/Bin/Sleeper"
target="$work/Bin/Sleeper"
lower=$(printf '%s' "$target" | tr 'A-Z' 'a-z')
all=$(online_mask)
ncpu=$(nproc --all)

# run NAME EXPECTED-STATUS ARGS...: the program started in $work/home, its
# output in $out and $err.
run() {
  local name=$1 want=$2
  shift 2
  (cd "$work/home" && "$QV" "$@") >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  [ "$status" -eq "$want" ] || fail "$name: status $status, not $want (stderr: $err)"
}
threads_run() { local t=(/proc/"$1"/task/*); [ ${#t[@]} -ge 2 ] && [ -e "${t[1]}" ]; }
sleeper() {  # a new instance of the target; its pid in $started
  "$target" 2 --with-parent --max-seconds 300 >"$work/sleeper.$RANDOM" &
  started=$!
  pids+=("$started")
  poll 10 threads_run "$started" || fail "sleeper $started did not start"
}
stamp() { md5sum <"$work/folder/data.txt"; }
# A resident copy holds its folder by a named mutex: a lock on a file in the
# runtime folder.
held() {
  local f
  while IFS= read -r -d '' f; do
    grep -q ":$(stat -c %i "$f") " /proc/locks && return 0
  done < <(find "$XDG_RUNTIME_DIR" -type f -print0 2>/dev/null)
  return 1
}

note "version and help"
run "version" 0 --version
[[ "$out" =~ ^"$prog "[0-9]+\.[0-9]+ ]] || fail "version: printed '$out'"
[ -z "$err" ] || fail "version: wrote to stderr: $err"
run "help" 0 --dir "$work/folder" --help
[[ "$out" == Usage:* && "$out" == *"--set PATH CPUS"* && "$out" == *"--headless"* ]] || fail "help: printed '$out'"

if [ "$windowless" = windowless ]; then
  note "the program with no windows: no Qt library; its plain start refused, pointing to quorvane and --headless"
  qt=$(ldd "$QV" | grep -i 'libqt') && fail "$prog loads Qt: $qt"
  for dir in "" "--dir $work/folder"; do
    # shellcheck disable=SC2086 # no words or two
    run "plain start ${dir:-here}" 2 $dir
    [[ "$err" == "$prog: "*"no windows"*"quorvane "*"--headless"* ]] || fail "plain start: stderr '$err'"
    [ -z "$out" ] || fail "plain start: printed '$out'"
    wrote=$(find "$work/home" "$work/folder" -mindepth 1)
    [ -z "$wrote" ] || fail "plain start: wrote $wrote"
  done
fi

note "set: stored and applied at once to every running instance"
sleeper
a=$started
sleeper
b=$started
run "set" 0 --dir "$work/folder" --set "$target" 0-1
[ -z "$out$err" ] || fail "set: printed '$out' '$err'"
printf '%s|0003\r\n' "$lower" | cmp -s - "$work/folder/data.txt" || fail "set: data.txt holds '$(cat -A "$work/folder/data.txt")'"
all_threads "$a" 3 || fail "set: first instance has masks $(masks_of "$a")"
all_threads "$b" 3 || fail "set: second instance has masks $(masks_of "$b")"

run "set another" 0 --dir "$work/folder" --set /opt/Other/Tool 1,0
run "set again" 0 --dir "$work/folder" --set "$target" 1
all_threads "$a" 2 || fail "set again: masks $(masks_of "$a")"
printf '/opt/other/tool|0003\r\n%s|0002\r\n' "$lower" | cmp -s - "$work/folder/data.txt" ||
  fail "set again: data.txt holds '$(cat -A "$work/folder/data.txt")'"

note "list"
run "list" 0 --dir "$work/folder" --list
expect=$(printf '/opt/other/tool\t0-1\t0x3\n%s\t1\t0x2' "$lower")
[ "$out" = "$expect" ] || fail "list: printed '$out', not '$expect'"
run "list of no file" 0 --dir "$work/home" --list
[ -z "$out$err" ] || fail "list of no file: printed '$out' '$err'"
[ ! -e "$work/home/data.txt" ] || fail "list made a data.txt"

note "map: a header, then each online processor once, with its core's first thread as thread 0"
run "map" 0 --map
[ "$(head -n 1 <<<"$out")" = "$(printf 'cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode')" ] ||
  fail "map: header '$(head -n 1 <<<"$out")'"
online=()
IFS=, read -ra ranges </sys/devices/system/cpu/online
for r in "${ranges[@]}"; do
  for ((i = ${r%-*}; i <= ${r#*-}; i++)); do online+=("$i"); done
done
[ "$(tail -n +2 <<<"$out" | cut -f 1 | paste -sd ' ')" = "${online[*]}" ] ||
  fail "map: processors $(tail -n +2 <<<"$out" | cut -f 1 | paste -sd ' '), not ${online[*]}"
firsts=0
for i in "${online[@]}"; do
  siblings=$(cat "/sys/devices/system/cpu/cpu$i/topology/thread_siblings_list" 2>/dev/null || echo "$i")
  [ "${siblings%%[,-]*}" = "$i" ] && firsts=$((firsts + 1))
done
[ "$(tail -n +2 <<<"$out" | awk -F '\t' '$4 == 0' | wc -l)" -eq "$firsts" ] ||
  fail "map: $(tail -n +2 <<<"$out" | awk -F '\t' '$4 == 0' | wc -l) first threads, /sys has $firsts"

note "refused input: status 2, a message, nothing changed"
before=$(stamp)
bad() {  # bad NAME EXPECTED-TEXT ARGS...
  local name=$1 text=$2
  shift 2
  run "$name" 2 --dir "$work/folder" "$@"
  [[ "$err" == *"$text"* ]] || fail "$name: stderr '$err' does not say '$text'"
  [ -z "$out" ] || fail "$name: printed '$out'"
}
bad "unknown option" "unknown option '--bogus'" --bogus
bad "short option" "unknown option '-l'" -l
bad "dir without value" "needs a value" --dir
bad "empty dir" "needs a folder" --dir ""
bad "operand" "unexpected argument 'stray'" --list stray
bad "two actions" "cannot be combined" --list --remove "$target"
bad "set without processors" "needs a path and processors" --set "$target"
bad "bad list" "bad processor list '0-'" --set "$target" 0-
bad "processor past the limit" "bad processor list '8192'" --set "$target" 8192
bad "absent processor above 31" "processors 8191 are not on this system" --set "$target" 0,8191
bad "set word of no set" "bad set '@fast'" --set "$target" @fast
bad "set of a bad list" "bad set '@0-'" --set "$target" @0-
bad "empty set" "bad set '@'" --set "$target" @
bad "set with a bar" "bad set '@0|3'" --set "$target" "@0|3"
bad "empty list" "bad processor list ''" --set "$target" ""
bad "absent processor" "not on this system" --set "$target" "0,$ncpu"
bad "relative path" "not a full path" --set Bin/Sleeper 0
bad "dotted path" "not a full path" --remove "$work/Bin/../Bin/Sleeper"
bad "doubled slash" "not a full path" --set "/usr//bin/x" 0
bad "line end in path" "cannot be a rule" --set "$(printf '/usr/bin/x\nnext')" 0
bad "path too long" "cannot be a rule" --set "/$(printf 'a%.0s' $(seq 259))" 0
run "missing folder" 2 --dir "$work/none" --list
[[ "$err" == *"No such folder"* ]] || fail "missing folder: stderr '$err'"
run "file as folder" 2 --dir "$work/folder/data.txt" --list
[[ "$err" == *"Not a folder"* ]] || fail "file as folder: stderr '$err'"
[ "$(stamp)" = "$before" ] || fail "refused input changed data.txt"
all_threads "$a" 2 || fail "refused input changed the instance: $(masks_of "$a")"
[ "$(ls -A "$work/folder")" = "data.txt" ] || fail "files appeared in the folder: $(ls -A "$work/folder")"

note "a rules file that cannot be read: the reason, status 1, nothing written"
mkdir "$work/held" "$work/socketed"
mkfifo "$work/held/data.txt"
# A socket does not even open: that is no missing file either.
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/socketed/data.txt" ||
  fail "could not make a socket"
for kind in "FIFO held -p" "socket socketed -S"; do
  read -r what folder is <<<"$kind"
  run "set on a $what" 1 --dir "$work/$folder" --set "$target" 0
  [[ "$err" == *"Could not read the rules in $work/$folder/data.txt"* ]] || fail "set on a $what: stderr '$err'"
  test "$is" "$work/$folder/data.txt" || fail "set on a $what replaced it"
  [ "$(ls -A "$work/$folder")" = data.txt ] || fail "set on a $what left $(ls -A "$work/$folder")"
  all_threads "$a" 2 || fail "set on a $what changed the instance: $(masks_of "$a")"
  run "list of a $what" 1 --dir "$work/$folder" --list
  [[ "$err" == *"Could not read the rules in"* ]] || fail "list of a $what: stderr '$err'"
done

note "a save that fails: the reason, status 1, the instances unchanged"
if [ "$(id -u)" -ne 0 ]; then
  cp -p "$work/folder/data.txt" "$work/ro.txt"
  mkdir "$work/ro"
  cp "$work/folder/data.txt" "$work/ro/data.txt"
  chmod 555 "$work/ro"
  run "set in a read-only folder" 1 --dir "$work/ro" --set "$target" 0
  [[ "$err" == *"Could not save the rules to $work/ro/data.txt"* ]] || fail "read-only: stderr '$err'"
  all_threads "$a" 2 || fail "read-only: the instance changed: $(masks_of "$a")"
  chmod 755 "$work/ro"
else
  note "(root: a read-only folder does not stop a save; not checked)"
fi

note "remove, and set to all"
run "remove" 0 --dir "$work/folder" --remove "$(printf '%s' "$target" | tr 'a-z' 'A-Z')"
all_threads "$a" "$all" || fail "remove: first instance not freed: $(masks_of "$a")"
all_threads "$b" "$all" || fail "remove: second instance not freed: $(masks_of "$b")"
printf '/opt/other/tool|0003\r\n' | cmp -s - "$work/folder/data.txt" || fail "remove: data.txt holds '$(cat -A "$work/folder/data.txt")'"
before=$(stamp)
run "remove of no rule" 1 --dir "$work/folder" --remove "$target"
[[ "$err" == *"no rule for $lower"* ]] || fail "remove of no rule: stderr '$err'"
[ "$(stamp)" = "$before" ] || fail "remove of no rule changed data.txt"
run "set to all" 0 --dir "$work/folder" --set /opt/other/tool all
[ -s "$work/folder/data.txt" ] && fail "set to all: data.txt holds '$(cat -A "$work/folder/data.txt")'"

note "set of @ rules: stored as written, applied as this machine has them, told where it lacks them, listed in full"
run "set a wide list" 0 --dir "$work/folder" --set "$target" @1,8000-8191
printf '%s|@1,8000-8191\r\n' "$lower" | cmp -s - "$work/folder/data.txt" ||
  fail "set a wide list: data.txt holds '$(cat -A "$work/folder/data.txt")'"
[[ "$out" == "$prog: the rule for $lower is stored as @1,8000-8191, but here it gives only CPU 1"* ]] ||
  fail "set a wide list: printed '$out'"
all_threads "$a" 2 || fail "set a wide list: first instance has masks $(masks_of "$a")"
all_threads "$b" 2 || fail "set a wide list: second instance has masks $(masks_of "$b")"
run "list a wide list" 0 --dir "$work/folder" --list
[ "$out" = "$(printf '%s\t1,8000-8191\t@1,8000-8191' "$lower")" ] || fail "list a wide list: printed '$out'"
run "set a set word" 0 --dir "$work/folder" --set "$target" @Performance,0
printf '%s|@Performance,0\r\n' "$lower" | cmp -s - "$work/folder/data.txt" ||
  fail "set a set word: data.txt holds '$(cat -A "$work/folder/data.txt")'"
# What the set gives here, as --list resolves it (every processor where the
# cores do not differ); checked as a mask where it fits in one.
run "list a set word" 0 --dir "$work/folder" --list
IFS=$'\t' read -r _ given value <<<"$out"
[ "$value" = "@Performance,0" ] || fail "list a set word: printed '$out'"
want=0
IFS=, read -ra ranges <<<"$given"
for r in "${ranges[@]}"; do
  for ((i = ${r%-*}; i <= ${r#*-}; i++)); do
    ((i < 32)) && want=$((want | (1 << i)))
    ((i < 32)) || want=skip
  done
  [ "$want" = skip ] && break
done
[ "$want" = skip ] || all_threads "$a" "$want" || fail "set a set word: instance has $(masks_of "$a"), not $want"
run "set a narrow list as a set" 0 --dir "$work/folder" --set "$target" @1
all_threads "$a" 2 || fail "set @1: instance has masks $(masks_of "$a")"
run "set a set this machine lacks" 0 --dir "$work/folder" --set "$target" @cache:999
printf '%s|@cache:999\r\n' "$lower" | cmp -s - "$work/folder/data.txt" ||
  fail "set a set it lacks: data.txt holds '$(cat -A "$work/folder/data.txt")'"
[[ "$out" == *"stored as @cache:999, but here it gives no processor"* ]] || fail "set a set it lacks: printed '$out'"
all_threads "$a" 2 || fail "set a set it lacks: the instance changed: $(masks_of "$a")"
run "remove an @ rule" 0 --dir "$work/folder" --remove "$target"
[ -s "$work/folder/data.txt" ] && fail "remove an @ rule: data.txt holds '$(cat -A "$work/folder/data.txt")'"
all_threads "$a" "$all" || fail "remove an @ rule: first instance not freed: $(masks_of "$a")"

note "set of what a path names: a link is followed; a folder, a device, a FIFO, a socket, a loop of links and a #! script refused; nothing at all stored"
mkdir "$work/kinds" "$work/Bin/Tools"
ln -s Sleeper "$work/Bin/Link"
ln -s Bin "$work/BinLink"
ln -s Tools "$work/Bin/ToolsLink"
printf '#!/bin/sh\nexit 0\n' >"$work/Bin/run.sh"
chmod +x "$work/Bin/run.sh"
mkfifo "$work/Bin/fifo"
ln -s fifo "$work/Bin/FifoLink"
ln -s /dev/zero "$work/Bin/ZeroLink"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/Bin/socket" ||
  fail "could not make a socket"
ln -s Loop "$work/Bin/Loop"
# 41 links in a row from Chain0: one more than the kernel follows.
for i in $(seq 0 39); do ln -s "Chain$((i + 1))" "$work/Bin/Chain$i"; done
ln -s Sleeper "$work/Bin/Chain40"
base='/opt/kept|0001'
# What is no regular file may be looked at but never opened: the program's
# opens, seen by strace, name it (or the descriptor of it) only with O_PATH.
traced=""
if strace -f -qq -e trace=openat -o /dev/null true 2>/dev/null; then
  traced=1
else
  note "(strace cannot trace here: the opens of a device or FIFO are not checked)"
fi
opened_special() {  # PATH: the opens of it, or of a descriptor's entry in /proc, that may read
  local real
  real=$(realpath -e -- "$1" 2>/dev/null || printf '%s' "$1")
  grep -F -e "\"$1\"" -e "\"$real\"" -e '"/proc/self/fd/' "$work/trace" | grep -E 'open(at2?)?\(' | grep -v O_PATH
}
# NAME|STATUS|PATH|RULE STORED (status 0)|TEXT ON STDOUT (0) OR STDERR (2)
while IFS='|' read -r name want path rule text; do
  printf '%s\r\n' "$base" >"$work/kinds/data.txt"
  before=$(md5sum <"$work/kinds/data.txt")
  special=""
  [ -e "$path" ] && [ ! -f "$path" ] && [ ! -d "$path" ] && special=1
  run "$name" "$want" --dir "$work/kinds" --set "$path" 0
  if [ -n "$special" ] && [ -n "$traced" ]; then
    (cd "$work/home" && strace -f -qq -s 4096 -e trace=open,openat,openat2 -o "$work/trace" "$QV" --dir "$work/kinds" --set "$path" 0) >/dev/null 2>&1
    seen=$(opened_special "$path") && fail "$name: $path was opened: $seen"
  fi
  if [ "$want" -eq 0 ]; then
    [[ "$out" == "$prog: "*"$text"* && "$out" != *$'\n'* ]] || fail "$name: stdout '$out' does not say '$text' on one line"
    [ -z "$err" ] || fail "$name: stderr '$err'"
    printf '%s\r\n%s|0001\r\n' "$base" "$rule" | cmp -s - "$work/kinds/data.txt" ||
      fail "$name: data.txt holds '$(cat -A "$work/kinds/data.txt")'"
  else
    [[ "$err" == *"$text"* ]] || fail "$name: stderr '$err' does not say '$text'"
    [ -z "$out" ] || fail "$name: printed '$out'"
    [ "$(md5sum <"$work/kinds/data.txt")" = "$before" ] || fail "$name: data.txt changed"
  fi
done <<EOF
link|0|$work/Bin/Link|$lower|$work/Bin/Link is a link to $target; the rule is for that file
link in the folders|0|$work/BinLink/Sleeper|$lower|is a link to $target
nothing there|0|$work/Bin/Later|$(printf '%s' "$work/bin/later" | tr 'A-Z' 'a-z')|no file is at $work/Bin/Later
folder|2|$work/Bin/Tools||$work/Bin/Tools is a folder
folder with a slash|2|$work/Bin/Tools/||is a folder
root|2|/||/ is a folder
link to a folder|2|$work/Bin/ToolsLink||is a folder
script|2|$work/Bin/run.sh||script run by /bin/sh
device|2|/dev/zero||/dev/zero is a device: a rule is for a program's file
link to a device|2|$work/Bin/ZeroLink||$work/Bin/ZeroLink leads to /dev/zero, which is a device
FIFO|2|$work/Bin/fifo||$work/Bin/fifo is a FIFO or a socket
link to a FIFO|2|$work/Bin/FifoLink||$work/Bin/FifoLink leads to $work/Bin/fifo, which is a FIFO or a socket
socket|2|$work/Bin/socket||$work/Bin/socket is a FIFO or a socket
loop of links|2|$work/Bin/Loop||$work/Bin/Loop is a loop of links, or a chain of links too long to follow
chain too long|2|$work/Bin/Chain0||$work/Bin/Chain0 is a loop of links, or a chain of links too long to follow
chain short enough|0|$work/Bin/Chain1|$lower|$work/Bin/Chain1 is a link to $target
EOF
run "set through a link applies" 0 --dir "$work/kinds" --set "$work/Bin/Link" 0
all_threads "$a" 1 || fail "set through a link: the instance has masks $(masks_of "$a")"

note "a line of mask 0 is no rule: remove and set to all end 1, data.txt unchanged"
for line in "$lower|0" "$lower|0000" "$lower|"; do
  for action in "--remove $target" "--set $target all"; do
    printf '%s\r\n' "$line" >"$work/kinds/data.txt"
    before=$(md5sum <"$work/kinds/data.txt")
    # shellcheck disable=SC2086 # the action is two or three words
    run "$action of '$line'" 1 --dir "$work/kinds" $action
    [[ "$err" == *"no rule for $lower"* ]] || fail "$action of '$line': stderr '$err'"
    [ "$(md5sum <"$work/kinds/data.txt")" = "$before" ] || fail "$action of '$line': data.txt changed"
  done
done

note "help and version that cannot be written: status 1, told on stderr"
for opt in --help --version; do
  (cd "$work/home" && "$QV" "$opt") >/dev/full 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$opt >/dev/full: status $status, not 1"
  [[ "$(cat "$work/err")" == "$prog: "* ]] || fail "$opt >/dev/full: stderr '$(cat "$work/err")'"
done

note "a folder named data.txt: told as what it is"
mkdir -p "$work/dirdata/data.txt"
run "list of a folder data.txt" 1 --dir "$work/dirdata" --list
[ "$err" = "$prog: Could not read the rules in $work/dirdata/data.txt: It is a folder, not a file." ] ||
  fail "folder data.txt: stderr '$err'"

note "headless: pins an instance started after it, ends on SIGTERM and SIGINT with status 0"
for sig in TERM INT; do
  run "set for headless" 0 --dir "$work/folder" --set "$target" 2-3
  (cd "$work/home" && exec "$QV" --dir "$work/folder" --headless) >"$work/headless.out" 2>"$work/headless.err" &
  h=$!
  pids+=("$h")
  # The folder is held: a second resident copy there is refused, a command is not.
  poll 5 held || fail "headless: never took the folder"
  run "second headless ($sig)" 1 --dir "$work/folder" --headless
  [[ "$err" == *"already runs in this folder"* ]] || fail "second headless: stderr '$err'"
  # Folders are compared ignoring the case of ASCII letters, as on Windows.
  mkdir -p "$work/FOLDER"
  run "second headless through the other case ($sig)" 1 --dir "$work/FOLDER" --headless
  [[ "$err" == *"already runs in this folder"* ]] || fail "second headless, other case: stderr '$err'"
  run "list beside headless ($sig)" 0 --dir "$work/folder" --list
  [[ "$out" == "$lower"$'\t'2-3$'\t'0xc ]] || fail "list beside headless: printed '$out'"
  sleeper
  poll 15 all_threads "$started" 12 || fail "headless ($sig): new instance not pinned: $(masks_of "$started")"
  # A --set while it runs is taken by its next pass and kept by its save at the end.
  first=$started
  run "set beside headless ($sig)" 0 --dir "$work/folder" --set "$target" 1
  all_threads "$first" 2 || fail "set beside headless: not applied at once: $(masks_of "$first")"
  sleeper
  poll 15 all_threads "$started" 2 || fail "headless ($sig): the --set not taken: $(masks_of "$started")"
  all_threads "$first" 2 || fail "headless ($sig): the old rule put back: $(masks_of "$first")"
  kill -"$sig" "$h"
  poll 10 bash -c "! kill -0 $h 2>/dev/null" || fail "headless: still runs after SIG$sig"
  wait "$h"
  st=$?
  [ "$st" -eq 0 ] || fail "headless: status $st after SIG$sig (stderr: $(cat "$work/headless.err"))"
  held && fail "headless: the folder is still held after its end"
  [ -s "$work/headless.out" ] && fail "headless printed: $(cat "$work/headless.out")"
  printf '%s|0002\r\n' "$lower" | cmp -s - "$work/folder/data.txt" || fail "headless: data.txt holds '$(cat -A "$work/folder/data.txt")'"
done

note "the last copy takes its folder's file with it; a start stopped in its check holds the next one only 10 s"
(cd "$work/home" && exec "$QV" --dir "$work/folder" --headless) >"$work/headless.out" 2>"$work/headless.err" &
h=$!
pids+=("$h")
poll 5 held || fail "headless: never took the folder"
check=$(find "$XDG_RUNTIME_DIR" -type f -name 'mutex-*' ! -name '*-rules' | head -n1)
kill -TERM "$h"
wait "$h"
[ -n "$check" ] && [ -e "$check" ] && fail "headless ended: its file $check is still there"
# A stand-in for a start stopped between its two locks: the first byte of the
# folder's file locked exclusively (a lock of the process conflicts with the
# program's, which belong to its open file).
python3 -c '
import fcntl, os, signal, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
os.kill(os.getpid(), signal.SIGSTOP)' "${check:-$XDG_RUNTIME_DIR/none}" &
stopped=$!
pids+=("$stopped")
poll 10 eval "[ \"\$(ps -o stat= -p $stopped)\" = T ]" || fail "the stand-in did not stop in its check"
(cd "$work/home" && exec "$QV" --dir "$work/folder" --headless) >"$work/headless.out" 2>"$work/headless.err" &
h=$!
pids+=("$h")
poll 60 eval "! kill -0 $h 2>/dev/null" || fail "a start beside a stopped one still waits after 60 s"
wait "$h"
st=$?
[ "$st" -eq 1 ] || fail "a start beside a stopped one: status $st"
grep -q "cannot tell whether Quorvane already runs in this folder" "$work/headless.err" ||
  fail "a start beside a stopped one: stderr '$(cat "$work/headless.err")'"
kill -KILL "$stopped"
wait "$stopped" 2>/dev/null

# The lowest processor below 32 that this machine lacks, if any.
absent=0
for ((i = 0; i < 32; i++)); do
  if [ $(((all >> i) & 1)) -eq 0 ]; then
    absent=$i
    break
  fi
done
if [ "$i" -lt 32 ]; then
  note "headless on rules from a bigger machine: the processors here are given, a rule of none is told once"
  low=$((all & -all))
  cp "$SLEEPER" "$work/Bin/Carried"
  carried=${lower%/sleeper}/carried
  # An "@" rule counts among the rules read, as --list lists it.
  rules() {
    printf '%s|%04x\r\n%s|%04x\r\n/opt/qv-at/none|@0,64\r\n' "$lower" $((low | (1 << absent))) "$carried" $((1 << absent))
  }
  rules >"$work/folder/data.txt"
  sleeper
  pinned=$started
  "$work/Bin/Carried" 2 --with-parent --max-seconds 300 >"$work/carried.out" &
  carried_pid=$!
  pids+=("$carried_pid")
  poll 10 threads_run "$carried_pid" || fail "carried sleeper did not start"
  (cd "$work/home" && exec "$QV" --dir "$work/folder" --headless) >"$work/headless.out" 2>"$work/headless.err" &
  h=$!
  pids+=("$h")
  poll 15 all_threads "$pinned" "$low" || fail "carried rule: not pinned to $low: $(masks_of "$pinned")"
  poll 15 grep -qF "rule for $carried " "$work/headless.err" ||
    fail "carried rule of none: not told: '$(cat "$work/headless.err")'"
  all_threads "$carried_pid" "$all" || fail "carried rule of none: mask changed: $(masks_of "$carried_pid")"
  # Beside what it does (the rules read, each first pinning), one line for
  # the rule of none, however many passes have met its instance.
  told=$(grep -F " names processors " "$work/headless.err")
  if [ "$(grep -cF " names processors " "$work/headless.err")" -ne 1 ] ||
    [[ "$told" != "$prog: the rule for $carried names processors $absent,"*"(it has "* ]]; then
    fail "carried rule of none: told '$(cat "$work/headless.err")'"
  fi
  grep -qxF "$prog: enforcing 3 rules from $work/folder/data.txt" "$work/headless.err" ||
    fail "headless: the rules read not told: '$(cat "$work/headless.err")'"
  [ "$(grep -cF "$prog: pinned pid $pinned ($work/Bin/Sleeper) to CPU " "$work/headless.err")" -eq 1 ] ||
    fail "headless: the pinning of $pinned not told once: '$(cat "$work/headless.err")'"
  kill -TERM "$h"
  wait "$h"
  st=$?
  [ "$st" -eq 0 ] || fail "carried rules: status $st"
  rules | cmp -s - "$work/folder/data.txt" || fail "carried rules: data.txt holds '$(cat -A "$work/folder/data.txt")'"
fi

note "headless on a rules file that cannot be read: told, runs, refuses the save, status 1"
(cd "$work/home" && exec "$QV" --dir "$work/held" --headless) >"$work/headless.out" 2>"$work/headless.err" &
h=$!
pids+=("$h")
poll 5 grep -q "Could not read the rules in" "$work/headless.err" || fail "headless on a FIFO: stderr '$(cat "$work/headless.err")'"
kill -TERM "$h"
wait "$h"
st=$?
[ "$st" -eq 1 ] || fail "headless on a FIFO: status $st"
[ -p "$work/held/data.txt" ] || fail "headless on a FIFO replaced it"

finish
