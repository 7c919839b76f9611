#!/usr/bin/env bash
# What a Windows exe needs at load time, read from its headers: only the
# system's own DLLs (linked statically, no MinGW DLL beside it), and nothing
# that the program looks up at run time, so that it starts where those are
# missing. Optionally the subsystem and the visual-styles manifest.
#   exe_check.sh OBJDUMP EXE [gui]
set -u
OBJDUMP=$1 EXE=$2 KIND=${3:-}
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

headers=$("$OBJDUMP" -p "$EXE") || { echo "cannot read $EXE"; exit 1; }
# "DLL NAME" lines, then one "DLL FUNCTION" line per imported name.
imports=$(awk '
  /^\tDLL Name:/ { dll = toupper($3); print "DLL " dll; next }
  dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print "FUN " dll " " $3 }
  /^$/ { if (seen_names) dll = "" }
  /Hint\/Ord/ { seen_names = 1 }
' <<<"$headers")
echo "$imports" | awk '$1 == "DLL" {print "imports " $2}'
[ -n "$(echo "$imports" | awk '$1 == "DLL"')" ] || fail "no import table read"

allowed=" KERNEL32.DLL USER32.DLL SHELL32.DLL COMCTL32.DLL COMDLG32.DLL GDI32.DLL MSVCRT.DLL ADVAPI32.DLL "
for dll in $(echo "$imports" | awk '$1 == "DLL" {print $2}'); do
  [[ "$allowed" == *" $dll "* ]] || fail "imports $dll"
done
# Looked up by name at run time: never in the import table, under any DLL.
for name in SetProcessAffinityMask GetFinalPathNameByHandleA ReOpenFile EnumProcesses EnumProcessModules GetModuleFileNameExA \
            GetModuleBaseNameA K32EnumProcesses K32EnumProcessModules K32GetModuleFileNameExA \
            K32GetModuleBaseNameA OpenThemeData CloseThemeData IsThemeActive GetThemeFont \
            GetThemeSysFont SetThemeAppProperties DrawThemeBackground GetLogicalProcessorInformationEx \
            GetActiveProcessorGroupCount GetMaximumProcessorGroupCount GetActiveProcessorCount \
            GetMaximumProcessorCount GetProcessGroupAffinity GetThreadGroupAffinity SetThreadGroupAffinity \
            GetSystemCpuSetInformation GetProcessDefaultCpuSets SetProcessDefaultCpuSets; do
  echo "$imports" | awk -v n="$name" '$1 == "FUN" && $3 == n {found = 1} END {exit !found}' &&
    fail "imports $name"
done
echo "$imports" | awk '$1 == "FUN" && $3 == "GetProcAddress" {f = 1} END {exit !f}' ||
  fail "does not import GetProcAddress, so cannot look anything up"

if [ "$KIND" = gui ]; then
  grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a GUI subsystem program"
  strings -a "$EXE" | grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' ||
    fail "no manifest asking for common controls 6"
fi
[ "$failures" -eq 0 ] && echo "ok: $EXE"
[ "$failures" -eq 0 ]
