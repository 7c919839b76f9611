# shellcheck shell=bash
# Shared by the scripts that drive real programs under an X server of their
# own and check them against the kernel's view (end-to-end tests, the UI
# benchmark). Sourced, not run. The sourcing script keeps the ids of what it
# starts in the array `pids`, which cleanup ends.

now_ms() { date +%s%3N; }

# Checks are counted, so that one run reports every failed check; `finish`
# turns the count into the exit status.
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "[$(date +%T.%3N)] $*"; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

# make_work NAME: a fresh working folder in $work, removed on exit together
# with the processes whose ids are in `pids`. They are ended with
# $end_signal (TERM unless the script sets it); a script's own
# before_cleanup, if it has one, runs first.
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/qv-$1-XXXXXX")
  pids=()
  trap cleanup EXIT
}
# for_every_user PROGRAM: a path of PROGRAM that uid 65534 may run: itself
# where every folder above it lets others through, else a copy in $work
# (made 0755). A clone in a private folder (mktemp -d) keeps others out.
for_every_user() {
  if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1" 2>/dev/null; then
    echo "$1"
    return
  fi
  [ -d "$work/for-every-user" ] || mkdir -m 0755 "$work/for-every-user"
  chmod 0755 "$work"
  cp "$1" "$work/for-every-user/" && chmod 0755 "$work/for-every-user/${1##*/}" &&
    echo "$work/for-every-user/${1##*/}"
}
cleanup() {
  local rc=$? p
  # A run that ends failed, early or not, shows what the program said.
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 77 ] && [ -z "${stderr_shown:-}" ]; then show_program_stderr; fi
  if declare -F before_cleanup >/dev/null; then before_cleanup; fi
  for p in "${pids[@]}"; do ours "$p" && kill -"${end_signal:-TERM}" "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
# ours PID: the process is still this shell's child. One that ended and was
# waited for leaves its id free, and on a busy machine the ids go round in
# minutes: a signal to it could end another test's process.
ours() {
  local stat rest
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -ra rest <<<"${stat##*) }"  # the name, in brackets, may hold blanks
  [ "${rest[1]:-}" = "$$" ]
}

# poll SECONDS COMMAND...: true once the command succeeds, false at the deadline.
poll() {
  local end=$(($(now_ms) + $1 * 1000))
  shift
  while :; do
    "$@" && return 0
    [ "$(now_ms)" -ge "$end" ] && return 1
    sleep 0.01
  done
}

# The system mask: the online processors 0 to 31.
online_mask() {
  local mask=0 r i ranges
  IFS=, read -ra ranges </sys/devices/system/cpu/online
  for r in "${ranges[@]}"; do
    for ((i = ${r%-*}; i <= ${r#*-} && i < 32; i++)); do mask=$((mask | (1 << i))); done
  done
  echo "$mask"
}

# Every thread's mask, as the kernel shows it.
masks_of() {  # masks_of PID
  local t m
  for t in /proc/"$1"/task/*; do
    m=$(awk '/^Cpus_allowed:/{gsub(",", "", $2); print $2}' "$t/status" 2>/dev/null) || continue
    [ -n "$m" ] && echo $((16#$m))
  done
}
all_threads() {  # all_threads PID MASK: every thread of the process has that mask
  local m seen=0
  for m in $(masks_of "$1"); do
    [ "$m" -eq "$2" ] || return 1
    seen=1
  done
  [ $seen -eq 1 ]
}

# start_display WORKDIR: an Xvfb of our own on a free display, and trayer as
# the tray host; exports DISPLAY. -noreset: the polls come and go as clients,
# and the server must not reset when one of them is the last to leave.
start_display() {
  start_xserver "$1" && start_tray "$1"
}
start_xserver() {  # start_xserver WORKDIR: the X server alone
  Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  pids+=($!)
  poll 60 test -s "$1/display" || { echo "Xvfb did not start"; cat "$1/xvfb.log"; return 1; }
  DISPLAY=":$(head -n1 "$1/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
}
start_tray() {  # start_tray WORKDIR [TRAYER OPTION...]: the tray host, its id in $tray_pid
  local log=$1/trayer.log
  shift
  trayer --edge top --align right --widthtype request --height 32 "$@" >>"$log" 2>&1 &
  tray_pid=$!
  pids+=("$tray_pid")
}

geometry() {  # geometry WINDOW: X Y WIDTH HEIGHT
  # shellcheck disable=SC2034  # WINDOW and SCREEN: set by the eval, kept local
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# pointer_to X Y: the pointer there. xdotool's --sync waits for a motion,
# and a move to where the pointer already is makes none: it would sit out
# xdotool's own 15 s timeout.
pointer_to() {
  local at
  at=$(xdotool getmouselocation 2>/dev/null)
  [ "${at%% screen:*}" = "x:$1 y:$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}

last_press=0
press_at() {  # press_at X Y: one left press, never close enough to the last to be a double click
  local wait=$((last_press + 600 - $(now_ms)))
  [ $wait -gt 0 ] && sleep "$(awk -v w=$wait 'BEGIN{print w / 1000}')"
  pointer_to "$1" "$2"
  xdotool click 1
  last_press=$(now_ms)
}

press_icon() {  # the middle of the tray icon window $ICON
  local g
  read -ra g <<<"$(geometry "$ICON")"
  press_at $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
}

# A control's centre from its template rectangle in dialog units: the dialog
# window $DLG (no window manager, so no frame) is the template's 406 by 243.
control_centre() {  # control_centre X Y W H: "x y" on the screen
  local g
  read -ra g <<<"$(geometry "$DLG")"
  awk -v X="${g[0]}" -v W="${g[2]}" -v Y="${g[1]}" -v H="${g[3]}" -v a="$1" -v b="$2" -v c="$3" -v d="$4" \
    'BEGIN{printf "%d %d", X + (a + c / 2) * W / 406, Y + (b + d / 2) * H / 243}'
}
press_control() {  # press_control X Y W H
  local at
  read -ra at <<<"$(control_centre "$@")"
  press_at "${at[0]}" "${at[1]}"
}

# start_weston WORKDIR: a headless Wayland compositor of our own, with its own
# runtime folder and socket; exports XDG_RUNTIME_DIR and WAYLAND_DISPLAY, and
# takes away DISPLAY and the session bus, so that Qt finds Wayland alone.
start_weston() {
  mkdir -p "$1/runtime"
  chmod 700 "$1/runtime"
  export XDG_RUNTIME_DIR="$1/runtime" WAYLAND_DISPLAY=qv-wayland QT_QPA_PLATFORM=wayland
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS
  # --debug: the scene graph can be read (weston-debug), to see which windows show.
  weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --no-config --idle-time=0 --debug \
    >"$1/weston.log" 2>&1 &
  pids+=($!)
  poll 60 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || { echo "weston did not start"; cat "$1/weston.log"; return 1; }
}

# wayland_window PID TITLE: the compositor shows a window of PID with that title.
wayland_window() {
  timeout 10 weston-debug scene-graph 2>/dev/null | grep -F "PID $1, " | grep -qF "top-level window '$2'"
}

# The tray icon of process PID: its window of class CLASS (quorvane unless
# given) whose parent is not the root (the icon and the dialog share a class).
tray_icon_of() {  # tray_icon_of PID [CLASS]
  local w parent root
  root=$(xwininfo -root | awk '/Window id:/{print $4}')
  for w in $(xdotool search --all --pid "$1" --class "${2:-quorvane}" 2>/dev/null); do
    parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/{print $4}')
    if [ -n "$parent" ] && [ "$((parent))" -ne "$((root))" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

# The program's message box (caption "Quorvane") of process PID.
box_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Quorvane$' 2>/dev/null | head -n1; }
# With no window manager the keys go to the window under the pointer.
answer_box() {  # answer_box PID [SECONDS]: Return on its message box; false when none came
  local w g
  poll "${2:-15}" eval '[ -n "$(box_of '"$1"')" ]' || return 1
  w=$(box_of "$1")
  read -ra g <<<"$(geometry "$w")"
  pointer_to $((g[0] + g[2] / 2)) $((g[1] + g[3] / 2))
  xdotool key Return
  poll 30 eval '[ -z "$(box_of '"$1"')" ]'
}

# ---- the setup and end shared by the end-to-end scripts ----

# Sets ALL to the system mask; exits 77 (skipped) unless processors 0 and 1 are there.
need_two_processors() {
  ALL=$(online_mask)
  if [ $((ALL & 3)) -ne 3 ]; then
    echo "SKIP: needs processors 0 and 1"
    exit 77
  fi
}

# Xvfb and trayer for $work, and no session bus: the icon goes to the X11 tray.
start_x11_tray() {
  start_display "$work" || exit 1
  unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
  note "display $DISPLAY"
}

# run_helper EXE THREADS MAX_SECONDS LOG: the helper, its id in $started and
# in `pids`; false when it does not say ready.
run_helper() {
  "$1" "$2" --max-seconds "$3" >"$4" 2>&1 &
  started=$!
  pids+=("$started")
  poll 60 grep -q ready "$4"
}

# Passes of the running program's enforcement loop, seen from outside: a
# canary helper under a rule of its own is given every processor again and
# again, and each time a pass puts its rule back one more pass has gone by.
# A pass visits processes in the order of their ids, so the canary is
# started after the helpers it is to judge and comes after them.
# start_canary NAME MASK: the helper under $work/Bin/NAME, ready; its id in
# $canary. Its rule (the path in lower case, then MASK as four hex digits)
# is for the caller to write into the rules.
start_canary() {
  cp "$SLEEPER" "$work/Bin/$1"
  run_helper "$work/Bin/$1" 1 300 "$work/$1.out" || fail "canary $1 not ready"
  canary=$started canary_mask=$2
  # shellcheck disable=SC2034  # for the sourcing script's rules
  canary_rule="$(printf '%s' "$work/Bin/$1" | tr 'A-Z' 'a-z')|$(printf '%04x' "$2")"
}
# within_passes N COMMAND...: true once the command succeeds, false when it
# still fails after the canary was put back N times. The first of those may
# be a pass that was under way already, so N=2 means by the end of the first
# pass that starts after now. Not a deadline: a slow machine gets as long as
# its passes take (with an end, only for a program that no longer passes).
within_passes() {
  local n=$1 seen=0 end=$(($(now_ms) + 300000))
  shift
  taskset -a -p "$(printf '%x' "$ALL")" "$canary" >/dev/null || { fail "taskset could not free the canary"; return 1; }
  while :; do
    "$@" && return 0
    if all_threads "$canary" "$canary_mask"; then
      seen=$((seen + 1))
      [ $seen -ge "$n" ] && { "$@"; return; }
      taskset -a -p "$(printf '%x' "$ALL")" "$canary" >/dev/null
    fi
    [ "$(now_ms)" -ge $end ] && { fail "no pass put the canary back for 300 s"; return 1; }
    sleep 0.01
  done
}
await_passes() { within_passes "$1" false || :; }  # await_passes N: N puts-back of the canary

# start_program FOLDER [NAME]: $QV in FOLDER, its output in $work/NAME.out
# and .err (qv unless given); its id in $started and in `pids`.
start_program() {
  local log="$work/${2:-qv}"
  (cd "$1" && exec "$QV" >"$log.out" 2>"$log.err") &
  started=$!
  pids+=("$started")
}

# await_icon PID: the program's tray icon in $ICON; the run ends without one.
await_icon() {
  ICON=
  poll 60 eval 'ICON=$(tray_icon_of '"$1"')' || { fail "tray icon never embedded"; xwininfo -root -tree >&2; exit 1; }
}

# For failures: the windows of process PID that are mapped, each with its
# name and place.
shown_windows() {  # shown_windows PID
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    printf '%s "%s" %s; ' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" "$(geometry "$w" 2>/dev/null)"
  done
}
visible_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
visible_dialog() { visible_named '^QuorvaneResident$'; }
# show_dialog: a press on the icon; the dialog in $DLG, false when it did not show.
show_dialog() {
  local rc
  press_icon
  poll 30 eval '[ -n "$(visible_dialog)" ]'
  rc=$?
  DLG=$(visible_dialog)
  return $rc
}

# await_exit PID STATUS NOT_ENDED [WRONG_STATUS]: the process ends within
# 10 s with STATUS; its status in $rc. NOT_ENDED is the failure when it does
# not end (then false), WRONG_STATUS a printf format of the status for the
# failure when it ends otherwise.
await_exit() {
  if poll 10 eval '! kill -0 '"$1"' 2>/dev/null'; then
    wait "$1"
    rc=$?
    # shellcheck disable=SC2059
    [ $rc -eq "$2" ] || fail "$(printf "${4:-exit status %s}" "$rc")"
  else
    fail "$3"
    return 1
  fi
}

# The program's standard error, when it wrote any.
show_program_stderr() {
  stderr_shown=1
  if [ -s "$work/qv.err" ]; then
    echo "program's standard error:"
    cat "$work/qv.err"
  fi
}
