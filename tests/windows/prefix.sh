# shellcheck shell=bash
# The Linux side of the Windows programs of one Wine prefix ($WINEPREFIX), for
# the scripts that run the Windows build under Wine. Sourced, after harness.sh.

# The Linux processes of a Windows program of this prefix: Wine names the
# process by the program's path as it was given (its first word), unlike the
# loaders that start it. Zombies are left out. With a second argument, only
# those whose environment holds that NAME=VALUE, which the test gave the one
# it started.
linux_pids() {  # every live Linux process of this prefix's program NAME [with ENTRY]
  local d first
  for d in /proc/[0-9]*; do
    { tr '\0' '\n' <"$d/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    if [ -n "${2:-}" ]; then
      { tr '\0' '\n' <"$d/environ"; } 2>/dev/null | grep -qxF "$2" || continue
    fi
    first=$({ tr '\0' '\n' <"$d/cmdline"; } 2>/dev/null | head -n1)
    first=${first%"${first##*[! ]}"}  # Wine may pad the line with blanks
    [[ "${first,,}" == *[/\\]"${1,,}" ]] || continue
    ended "${d#/proc/}" || echo "${d#/proc/}"
  done
}
linux_pid() { linux_pids "$@" | head -n1 | grep .; }  # the first of them, or false
prefix_processes() {  # for failure reports
  local d
  for d in /proc/[0-9]*; do
    { tr '\0' '\n' <"$d/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "  ${d#/proc/}: $({ tr '\0' ' ' <"$d/cmdline"; } 2>/dev/null)"
  done
}
ended() {  # gone, or a zombie
  [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# The start of a script's run in a prefix of its own: notes timed from here;
# a skip unless processors 0 and 1 are online (the scripts' rules pin to
# them), with the online mask in $online; and the prefix in a new work
# folder, whose Wine server and Windows processes, and nothing else, end with
# the script.
T0=$(now_ms)
note() { echo "[+$(($(now_ms) - T0)) ms] $*"; }
prefix_work() {  # name of the work folder
  online=$(online_mask)
  if [ $((online & 3)) -ne 3 ]; then
    echo "SKIP: needs processors 0 and 1"
    exit 77
  fi
  make_work "$1"
  # shellcheck disable=SC2154  # work: from make_work, in harness.sh
  export WINEPREFIX="$work/prefix" WINEARCH="$ARCH" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # shellcheck disable=SC2317  # run by cleanup, in harness.sh
  before_cleanup() { [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null; }
}

# Makes $WINEPREFIX, output to LOG. wineboot can end before the prefix is
# whole (seen on a busy machine: a registry and no system DLLs), so what it
# made is checked, and made once more.
make_prefix() {  # LOG
  local try
  for try in 1 2; do
    wineboot -i </dev/null >>"$1" 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && return 0
    echo "wineboot left $WINEPREFIX without its system files (try $try)" >>"$1"
    rm -rf "$WINEPREFIX"
  done
  return 1
}
