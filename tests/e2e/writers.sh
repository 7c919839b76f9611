#!/usr/bin/env bash
# Many writers of one rules file, and another user's locks beside them: every
# change that a writer reported done is in the file afterwards, whatever each
# writer's environment, runtime folder or private /tmp; no writer or reader
# fails because another is at work; a writer stopped in its turn makes the
# others fail within the bound, saying who; the turns leave no files behind;
# and no lock of a user who may only read the file or the folder stops a
# read, a save or a pass of the owner's.
#   writers.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

# shellcheck source=tests/support/harness.sh
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

make_work writers
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dir="$work/rules"
mkdir "$dir"
data="$dir/data.txt"

has_line() { grep -qxF "$1"$'\r' "$data"; }


# ---- 2 and 20 parallel --set of different paths ---------------------------------------
for n in 2 20; do
  : >"$data"
  rm -f "$work"/status.*
  for ((i = 0; i < n; i++)); do
    ("$QV" --dir "$dir" --set "/opt/writers$n/program$i" 0 >"$work/out.$i" 2>"$work/err.$i"
     echo $? >"$work/status.$i") &
  done
  wait
  for ((i = 0; i < n; i++)); do
    s=$(cat "$work/status.$i")
    [ "$s" = 0 ] || fail "$n writers: --set $i ended $s: $(cat "$work/err.$i")"
    has_line "/opt/writers$n/program$i|0001" || fail "$n writers: --set $i said done, its rule is not in data.txt"
  done
  [ "$(wc -l <"$data")" -eq "$n" ] || fail "$n writers: data.txt holds $(wc -l <"$data") lines"
  note "$n parallel --set: all done and all kept"
done

# check_sets N TAG: the N writers of a round (statuses and errors in
# $work/status.TAG.i, $work/err.TAG.i) ended 0 and their rules are all there.
check_sets() {
  local n=$1 tag=$2 i s
  for ((i = 0; i < n; i++)); do
    s=$(cat "$work/status.$tag.$i" 2>/dev/null)
    [ "$s" = 0 ] || fail "$tag: --set $i ended ${s:-nothing}: $(cat "$work/err.$tag.$i" 2>/dev/null)"
    has_line "/opt/$tag/program$i|0001" || fail "$tag: --set $i ended ${s:-nothing}, its rule is not in data.txt"
  done
  [ -e "$dir/data.txt.lock" ] && fail "$tag: the turn's file is left in the folder"
  note "$tag: $n parallel --set, all kept"
}

# ---- 20 writers with two runtime folders: $XDG_RUNTIME_DIR set and not set --------------
: >"$data"
for ((i = 0; i < 20; i++)); do
  if ((i % 2)); then env=(env -u XDG_RUNTIME_DIR); else env=(env); fi
  ("${env[@]}" "$QV" --dir "$dir" --set "/opt/runtimes/program$i" 0 >/dev/null 2>"$work/err.runtimes.$i"
   echo $? >"$work/status.runtimes.$i") &
done
wait
check_sets 20 runtimes

# ---- what the turns leave: nothing in the folder, nothing in the runtime folder ----------
count_files() { find "$@" -mindepth 1 2>/dev/null | wc -l; }
before=$(count_files "$XDG_RUNTIME_DIR")
for ((i = 0; i < 10; i++)); do
  mkdir "$work/fresh$i"
  "$QV" --dir "$work/fresh$i" --set /opt/fresh/program 0 >/dev/null 2>>"$work/fresh.err" || fail "--set in fresh$i: $?"
done
after=$(count_files "$XDG_RUNTIME_DIR")
[ "$after" -eq "$before" ] || fail "10 folders written: the runtime folder went from $before to $after files"
for ((i = 0; i < 10; i++)); do
  left=$(ls -A "$work/fresh$i")
  [ "$left" = data.txt ] || fail "fresh$i holds more than data.txt: $left"
done
note "10 folders written: $after files in the runtime folder, as before"

# ---- a writer stopped while it holds the turn ---------------------------------------------
# A stand-in takes the very lock a writer takes and is stopped there; the
# writers give up within their bound, say who holds it and end 1.
printf '/opt/other|0001\r\n' >"$data"
# One process that takes the lock itself (flock(1) would leave it to a child).
perl -MFcntl=:flock -e 'open(my $f, ">>", $ARGV[0]) or die; flock($f, LOCK_EX) or die; kill "STOP", $$; sleep 300' \
  "$dir/data.txt.lock" &
holder=$!
pids+=("$holder")
poll 10 eval "[ \"\$(ps -o stat= -p $holder)\" = T ]" || fail "the stand-in did not stop in its turn"
for ((i = 0; i < 3; i++)); do
  ("$QV" --dir "$dir" --set "/opt/stopped/program$i" 0 >/dev/null 2>"$work/err.stopped.$i"
   echo $? >"$work/status.stopped.$i") &
  waiters[i]=$!
done
for ((i = 0; i < 3; i++)); do
  poll 60 eval "! kill -0 ${waiters[i]} 2>/dev/null" || fail "--set $i still waits for a stopped holder after 60 s"
  s=$(cat "$work/status.stopped.$i" 2>/dev/null)
  [ "$s" = 1 ] || fail "--set $i beside a stopped holder ended ${s:-nothing}"
  grep -q "(process $holder)" "$work/err.stopped.$i" || fail "--set $i did not name the holder $holder: $(cat "$work/err.stopped.$i")"
  has_line "/opt/stopped/program$i|0001" && fail "--set $i saved without its turn"
done
# Killed there, it leaves its file: the next writer takes it up and away.
kill -KILL "$holder"
wait "$holder" 2>/dev/null
"$QV" --dir "$dir" --set /opt/stopped/after 0 >/dev/null 2>"$work/err.after" || fail "--set after the holder was killed: $(cat "$work/err.after")"
has_line "/opt/stopped/after|0001" || fail "--set after the holder was killed: its rule is not there"
has_line "/opt/other|0001" || fail "the first rule was lost"
[ -e "$dir/data.txt.lock" ] && fail "the killed holder's file is still there"
note "a stopped holder: 3 writers ended 1 naming process $holder; once killed, the next writer saved"

# ---- 10 --remove of rules that are there beside 10 --set of new ones --------------------
: >"$data"
for ((i = 0; i < 10; i++)); do printf '/opt/old/program%d|0001\r\n' "$i" >>"$data"; done
for ((i = 0; i < 10; i++)); do
  ("$QV" --dir "$dir" --remove "/opt/old/program$i" >"$work/out.r$i" 2>"$work/err.r$i"; echo $? >"$work/status.r$i") &
  ("$QV" --dir "$dir" --set "/opt/new/program$i" 0 >"$work/out.s$i" 2>"$work/err.s$i"; echo $? >"$work/status.s$i") &
done
wait
for ((i = 0; i < 10; i++)); do
  [ "$(cat "$work/status.r$i")" = 0 ] || fail "--remove $i ended $(cat "$work/status.r$i"): $(cat "$work/err.r$i")"
  [ "$(cat "$work/status.s$i")" = 0 ] || fail "--set $i ended $(cat "$work/status.s$i"): $(cat "$work/err.s$i")"
  has_line "/opt/old/program$i|0001" && fail "--remove $i said done, its rule is still there"
  has_line "/opt/new/program$i|0001" || fail "--set $i said done, its rule is not there"
done
note "10 --remove beside 10 --set: every change kept"

# ---- --list in a loop beside a loop of --set: no read fails for a save ------------------
: >"$data"
(for ((i = 0; i < 60; i++)); do
   "$QV" --dir "$dir" --set "/opt/loop/program$i" 0 >/dev/null 2>>"$work/set.err" || echo "set $i: $?" >>"$work/set.failed"
 done) &
setter=$!
lists=0 listfail=0
while kill -0 "$setter" 2>/dev/null; do
  if "$QV" --dir "$dir" --list >"$work/list.out" 2>"$work/list.err"; then
    lists=$((lists + 1))
  else
    listfail=$((listfail + 1))
    fail "--list beside a save: $(cat "$work/list.err")"
  fi
done
wait "$setter"
[ -s "$work/set.failed" ] && fail "a --set of the loop failed: $(cat "$work/set.failed") $(cat "$work/set.err")"
[ "$(wc -l <"$data")" -eq 60 ] || fail "the loop's 60 rules: data.txt holds $(wc -l <"$data")"
note "$lists --list beside 60 --set: $listfail failed"

# ---- writers with a private /tmp, and a /tmp/qv-0 that another user made first -----------
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! unshare -m true 2>/dev/null; then
  note "not root, or no mount namespace: writers with a private /tmp not tried"
else
  # in_private_tmp TAG FIRST N [SETUP]: writers FIRST to FIRST+N-1 of the round,
  # in a mount namespace with a tmpfs of its own on /tmp (as PrivateTmp= gives),
  # SETUP run there first; the folder is reached from the working folder, the
  # results through "..".
  in_private_tmp() {
    unshare -m bash -c '
      tag=$1 first=$2 n=$3 qv=$4 setup=$5
      cd "$6" && mount -t tmpfs tmpfs /tmp || exit 9
      eval "$setup"
      for ((i = first; i < first + n; i++)); do
        (env -u XDG_RUNTIME_DIR "$qv" --set "/opt/$tag/program$i" 0 >/dev/null 2>"../err.$tag.$i"
         echo $? >"../status.$tag.$i") &
      done
      wait' _ "$1" "$2" "$3" "$QV" "${4:-}" "$dir"
  }
  : >"$data"
  in_private_tmp private 0 10 &
  for ((i = 10; i < 20; i++)); do
    (env -u XDG_RUNTIME_DIR "$QV" --dir "$dir" --set "/opt/private/program$i" 0 >/dev/null 2>"$work/err.private.$i"
     echo $? >"$work/status.private.$i") &
  done
  wait
  check_sets 20 private

  : >"$data"
  in_private_tmp foreign 0 20 \
    'setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 0700 /tmp/qv-0 || exit 9'
  check_sets 20 foreign
fi

# ---- root and the folder's owner writing at once -------------------------------------------
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chmod 0755 "$work"
  QV=$(for_every_user "$QV") || exit 1
  theirs="$work/theirs"
  mkdir -m 0755 "$theirs"
  : >"$theirs/data.txt"
  chown -R 65534:65534 "$theirs"
  # A root save makes data.txt root's, keeping its mode: one both may write.
  chmod 0666 "$theirs/data.txt"
  for ((i = 0; i < 20; i++)); do
    if ((i % 2)); then as=(setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_RUNTIME_DIR); else as=(env); fi
    ("${as[@]}" "$QV" --dir "$theirs" --set "/opt/users/program$i" 0 >/dev/null 2>"$work/err.users.$i"
     echo $? >"$work/status.users.$i") &
  done
  wait
  data="$theirs/data.txt" dir="$theirs" check_sets 20 users
  chmod 0700 "$work"
fi

# ---- a writer who may not write the folder: told as the save's own failure ----------------
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  printf '/opt/other|0001\r\n' >"$data"
  chmod 0755 "$work" "$dir"
  chmod 0644 "$data"
  setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_RUNTIME_DIR \
    "$QV" --dir "$dir" --set /opt/denied/program 0 >/dev/null 2>"$work/err.denied"
  s=$?
  [ "$s" = 1 ] || fail "a writer who may not write the folder ended $s"
  [ "$(cat "$work/err.denied")" = "quorvane: Could not save the rules to $data: Permission denied." ] ||
    fail "a writer who may not write the folder was told: $(cat "$work/err.denied")"
  [ -e "$dir/data.txt.lock" ] && fail "a refused writer left data.txt.lock"
  chmod 0700 "$work" "$dir"
  note "a writer who may not write the folder: told the save's own reason"
fi

# ---- another user's locks on every file in the folder -----------------------------------
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  note "not root, or no setpriv: another user's locks not tried"
  finish
  exit
fi
# As the system unit leaves it: root's folder 0755, data.txt 0644, read by all.
chmod 0755 "$work" "$dir"
mkdir -p "$work/Bin"
cp "$SLEEPER" "$work/Bin/Pinned"
target="$work/Bin/Pinned"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
ncpu=$(nproc --all)

# lock_all MODE: uid 65534 holds MODE (-s or -x) locks on the folder and every file in it.
lock_all() {
  local f
  lockers=()
  for f in "$dir" "$dir"/*; do
    # One process, the lock on its own descriptor: ended, it lets go. Not
    # through as_nobody: a function run in the background is a subshell of
    # its own, and $! would be that subshell, not the locker.
    setpriv --reuid=65534 --regid=65534 --clear-groups bash -c 'exec 9<"$2" && flock "$1" 9 && exec sleep 300' _ "$1" "$f" >/dev/null 2>&1 &
    lockers+=($!)
    pids+=($!)
  done
  for f in "$dir" "$dir"/*; do
    poll 5 eval "! flock -n -x '$f' true" || fail "uid 65534 did not take its $1 lock on $f"
  done
}
unlock_all() {
  local p
  for p in "${lockers[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
}

for mode in -s -x; do
  printf '/opt/other|0001\r\n' >"$data"
  chmod 0644 "$data"
  lock_all "$mode"
  t0=$(now_ms)
  "$QV" --dir "$dir" --list >"$work/list.out" 2>"$work/list.err" || fail "lock $mode: --list ended $?: $(cat "$work/list.err")"
  grep -q '^/opt/other' "$work/list.out" || fail "lock $mode: --list did not show the rule"
  "$QV" --dir "$dir" --set /opt/set/here 0 >/dev/null 2>"$work/set.err" ||
    fail "lock $mode: --set ended $?: $(cat "$work/set.err")"
  has_line "/opt/set/here|0001" || fail "lock $mode: --set's rule is not in data.txt"
  if [ "$ncpu" -ge 2 ]; then
    "$target" 2 --with-parent --max-seconds 300 >/dev/null 2>&1 &
    pinned=$!
    pids+=("$pinned")
    poll 10 eval "[ \$(ls /proc/$pinned/task 2>/dev/null | wc -l) -ge 2 ]" || fail "the sleeper did not start"
    "$QV" --dir "$dir" --set "$target" 0 >/dev/null 2>"$work/set.err" || fail "lock $mode: --set of the sleeper: $?"
    # Freed again by hand: the pass of the --headless below must pin it.
    taskset -a -p "$(printf '%x' "$(online_mask)")" "$pinned" >/dev/null
    "$QV" --dir "$dir" --headless 2>"$work/headless.err" &
    headless=$!
    pids+=("$headless")
    poll 15 all_threads "$pinned" 1 || fail "lock $mode: --headless did not pin the sleeper"
    kill -TERM "$headless"
    wait "$headless"
    rc=$?
    [ "$rc" -eq 0 ] || fail "lock $mode: --headless stopped with $rc: $(cat "$work/headless.err")"
    kill "$pinned" 2>/dev/null
    wait "$pinned" 2>/dev/null
  fi
  grep -qxF "/opt/other|0001"$'\r' "$data" || fail "lock $mode: the first rule was lost"
  unlock_all
  note "lock $mode of uid 65534 on every file: read, set and enforced in $(($(now_ms) - t0)) ms"
done

finish
