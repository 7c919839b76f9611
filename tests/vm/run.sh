#!/usr/bin/env bash
# Boots a virtual machine with more processors than a rule can name (QEMU,
# software emulation), whose only program is the check program, reads its
# verdict from the serial console, and loads here the rules it wrote there.
#   run.sh CHECK TARGET VM_CLI HOST_CLI KERNEL_CACHE WORK
# CHECK: static qv_vm_check; TARGET: static qv_sleeper; VM_CLI: the command
# line, static, for the machine; HOST_CLI: the same of this build, for this
# machine; KERNEL_CACHE: where Debian's kernel is kept between runs; WORK:
# this run's files (made anew).
# QV_VM_CPUS: processors (252; a multiple of 4 gets 2 packages of cores of
# two threads and 4 NUMA nodes, each package split between two at a core's
# edge, which the check reads back); QV_VM_BOOT_SECONDS: the most the boot
# may take before the test is skipped (900: it boots in about 35 s here, and
# in more than 300 s while the machine runs 15 times as many jobs as its
# threads); QV_VM_RUN_SECONDS: the most the checks may take after it (600);
# QV_VM_STALL_SECONDS: the longest silence of the console that is no stall
# (300).
# Exit: 0 passed, 1 failed, 77 skipped (this machine cannot run it).
set -euo pipefail
[ $# -eq 6 ] || { echo "usage: $0 CHECK TARGET VM_CLI HOST_CLI KERNEL_CACHE WORK" >&2; exit 2; }
check=$(realpath -m "$1") target=$(realpath -m "$2") vm_cli=$(realpath -m "$3") host_cli=$(realpath -m "$4")
cache=$(realpath -m "$5") work=$(realpath -m "$6")
cpus=${QV_VM_CPUS:-252}
boot_seconds=${QV_VM_BOOT_SECONDS:-900}
run_seconds=${QV_VM_RUN_SECONDS:-600}
stall_seconds=${QV_VM_STALL_SECONDS:-300}

skip() { echo "SKIP: $*"; exit 77; }
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

qemu=$(command -v qemu-system-x86_64) || skip "no qemu-system-x86_64 (Debian's qemu-system-x86)"
for tool in cpio gzip od tail; do
  command -v "$tool" >/dev/null || skip "no $tool"
done

# The kernel of Debian's linux-image-amd64, from its package, never installed.
mkdir -p "$cache"
if [ ! -s "$cache/vmlinuz" ]; then
  package=$(apt-cache show --no-all-versions linux-image-amd64 2>/dev/null |
            sed -n 's/^Depends:.*\(linux-image-[0-9][^ ,]*\).*/\1/p' | head -n 1 || true)
  [ -n "$package" ] || skip "the kernel cannot be fetched: no linux-image-amd64 in the package lists (apt-get update)"
  fetch=$(mktemp -d "$cache/fetch.XXXXXX")
  if ! (cd "$fetch" && apt-get download -q "$package" >download.log 2>&1); then
    tail -n 5 "$fetch/download.log"
    rm -rf "$fetch"
    skip "the kernel cannot be fetched: apt-get download $package failed"
  fi
  # Only the kernel image is needed: its modules would take 400 MB.
  if ! dpkg-deb --fsys-tarfile "$fetch"/*.deb | tar -x -C "$fetch" --wildcards './boot/vmlinuz-*' ||
     ! cp "$fetch"/boot/vmlinuz-* "$cache/vmlinuz.new"; then
    rm -rf "$fetch"
    skip "the kernel cannot be fetched: no kernel image in $package"
  fi
  mv "$cache/vmlinuz.new" "$cache/vmlinuz"
  echo "$package" >"$cache/package"
  rm -rf "$fetch"
fi
echo "kernel: $(cat "$cache/package" 2>/dev/null || echo unknown) (cached in $cache)"

# The initramfs: the check program as its init, the target and the command line.
rm -rf "$work"
mkdir -p "$work/root/bin" "$work/root/proc" "$work/root/sys" "$work/root/dev" "$work/root/tmp"
# Without their debugging sections: a third of the bytes for the machine to unpack.
put() {
  strip -o "$2" "$1" 2>/dev/null || cp "$1" "$2"
}
put "$check" "$work/root/init"
put "$target" "$work/root/bin/qv-target"
put "$vm_cli" "$work/root/bin/quorvane-cli"
(cd "$work/root" && find . | cpio -o -H newc --quiet | gzip -1 >"$work/initrd.gz")

# The machine's shape, as the check is told it: two packages of cores of two
# threads, numbered package by package; each package two NUMA nodes, the
# first of them the package's first half of its cores (fewer than half where
# their number is odd: a node holds whole cores).
shape=(-smp "$cpus" -m 1024)
told=""
if [ $((cpus % 4)) -eq 0 ] && [ "$cpus" -ge 8 ]; then
  per_package=$((cpus / 2)) cores=$((cpus / 4))
  first=$((cores / 2))
  first=$((first * 2))
  # The default model is of a family with no threads per core: its guest
  # would see none; a model of the other maker tells them.
  # shellcheck disable=SC2054  # QEMU's options are lists split by commas
  shape=(-cpu max,vendor=GenuineIntel -smp "$cpus,sockets=2,cores=$cores,threads=2" -m 1024)
  lists=()
  for start in 0 "$per_package"; do
    for range in "$start-$((start + first - 1))" "$((start + first))-$((start + per_package - 1))"; do
      node=${#lists[@]}
      shape+=(-object "memory-backend-ram,id=mem$node,size=256M" -numa "node,nodeid=$node,cpus=$range,memdev=mem$node")
      lists+=("$range")
    done
  done
  told=" nodes=$(IFS=/; echo "${lists[*]}")"
fi

# What the emulation makes slow and the checks do not need: the lockup
# watchdogs, RCU's grace periods in full and the speculation barriers. Seen
# here, the host's load at 30 to 60: boot 45 s and checks 5 s, where 63 s
# and 10 s without them. (tsc=reliable once left a 40-processor machine's
# timers dead: an RCU stall, no init in 5 minutes.)
faster="nowatchdog rcupdate.rcu_expedited=1 mitigations=off"
log=$work/serial.log exported=$work/exported
# start: the machine, afresh. QEMU runs from a shell of its own, which waits
# for it and then tells its end on the console: this shell, waiting on the
# console, could not see that end (it reaps its children only between
# commands).
start() {
  : >"$log"
  : >"$exported"
  rm -f "$work/qemu.pid"
  started=$SECONDS
  (
    "$qemu" -accel tcg,thread=multi "${shape[@]}" -display none -nodefaults -no-reboot \
      -serial "file:$log" -serial "file:$exported" -kernel "$cache/vmlinuz" -initrd "$work/initrd.gz" \
      -append "console=ttyS0 panic=-1 $faster -- /bin/qv-target $cpus$told" </dev/null >"$work/qemu.out" 2>&1 &
    echo $! >"$work/qemu.pid"
    status=0
    wait $! || status=$?
    printf '\nQV-VM-HOST: QEMU ended with status %d\n' "$status" >>"$log"
  ) &
  runner=$!
  # The console as it comes, line by line.
  exec {console}< <(exec tail -n +1 -F "$log" 2>/dev/null)
  tail_pid=$!
}
# QEMU itself, while its runner's child: it ends with the test.
stop() {
  local q stat rest
  q=$(cat "$work/qemu.pid" 2>/dev/null) || q=""
  if [ -n "$q" ] && stat=$(cat "/proc/$q/stat" 2>/dev/null); then
    read -ra rest <<<"${stat##*) }"
    [ "${rest[1]:-}" = "$runner" ] && kill "$q" 2>/dev/null
  fi
  wait "$runner" 2>/dev/null || true
  if ours "$tail_pid"; then kill "$tail_pid" 2>/dev/null || true; fi
  wait "$tail_pid" 2>/dev/null || true
  if [ -n "${console:-}" ]; then
    exec {console}<&-
    console=""
  fi
}

# await PATTERN SECONDS: reads the console until a line matches; status 1
# when the seconds pass first, 2 when QEMU ended first, 3 when the console
# said nothing for stall_seconds.
await() {
  local until=$((SECONDS + $2)) line left
  while :; do
    left=$((until - SECONDS))
    [ "$left" -gt 0 ] || return 1
    [ "$left" -le "$stall_seconds" ] || left=$stall_seconds
    if ! IFS= read -r -t "$left" -u "$console" line; then
      [ $((until - SECONDS)) -gt 0 ] && return 3
      return 1
    fi
    line=${line%$'\r'}
    [[ $line =~ $1 ]] && return 0
    [[ $line == "QV-VM-HOST: QEMU ended"* ]] && return 2
  done
}

# The whole console, the kernel's lines with their times among the checks'
# (where a slow boot spent them); with "checks", the checks' lines alone.
show_console() {
  if [ "${1:-}" = checks ]; then
    echo "the console, the checks' lines:"
    tr -d '\r' <"$log" | grep '^QV-VM-' | grep -v '^QV-VM-HOST: ' || true
  else
    echo "the console:"
    tr -d '\r' <"$log" | grep -v '^$\|^QV-VM-HOST: ' || true
  fi
}
# What QEMU itself said, and how it ended: a machine that simply ended was
# often ended from outside (QEMU names the sender of a signal).
show_end() {
  echo "$(sed -n 's/^QV-VM-HOST: //p' "$log") after $((SECONDS - started)) s; its output:"
  cat "$work/qemu.out"
}

# A kernel that stalls while it boots (seen here once in a dozen boots of
# 252 processors, with the host's load at 250: silent after its clock's
# switch) is booted once more; the program has not run yet.
trap stop EXIT
rc=0
for attempt in 1 2; do
  start
  rc=0
  await '^QV-VM-INIT: up' "$boot_seconds" || rc=$?
  [ $rc -eq 3 ] && [ $attempt -eq 1 ] || break
  show_console
  echo "the kernel stalled: nothing on the console for ${stall_seconds} s; booting it again"
  stop
  cp "$log" "$work/serial-stalled.log"
done
if [ $rc -ne 0 ]; then
  show_console
  [ $rc -eq 1 ] && skip "the machine did not boot within ${boot_seconds} s (software emulation of $cpus processors is too slow here)"
  [ $rc -eq 3 ] && skip "the machine's kernel stalled twice while booting: nothing on its console for ${stall_seconds} s"
  show_end
  echo "FAILED: the machine ended before its init ran"
  exit 1
fi
echo "booted in $((SECONDS - started)) s"
await '^QV-VM-INIT: checks ended' "$run_seconds" || rc=$?
if [ $rc -ne 0 ]; then
  show_console
  if [ $rc -eq 1 ]; then
    echo "FAILED: the checks did not end within ${run_seconds} s of the boot"
  elif [ $rc -eq 3 ]; then
    echo "FAILED: the checks said nothing for ${stall_seconds} s"
  else
    show_end
    echo "FAILED: the machine ended before its checks did"
  fi
  exit 1
fi
# It powers itself off.
rc=0
await '^QV-VM-HOST: QEMU ended' 60 || rc=$?
stop
trap - EXIT
[ $rc -eq 0 ] || echo "QEMU was ended: the machine did not power off within 60 s of its checks' end"
tr -d '\r' <"$log" >"$work/console.txt"
if grep -q '^QV-VM-RESULT: PASS' "$work/console.txt" && ! grep -q '^QV-VM check .*: FAILED' "$work/console.txt"; then
  show_console checks
else
  show_console
  fail "the machine's checks $(grep -q '^QV-VM-RESULT:' "$work/console.txt" && echo failed || echo 'gave no result line')"
fi
echo "machine ran $((SECONDS - started)) s in all"

# Here: the rules the machine wrote, byte for byte, loaded by this build's
# program, which must list each rule's path and value as the machine's did
# (the processors of its sets and the sets it equals are each machine's own).
sent=$(sed -n 's/^QV-VM-DATA: //p' "$work/console.txt" | tail -n 1)
got=$(od -An -v -tx1 "$exported" | tr -d ' \n')
if [ -z "$sent" ] || [ "$got" != "$sent" ]; then
  fail "the second port gave ${#got} hex digits, not the ${#sent} of the console: $got"
else
  mkdir -p "$work/host"
  cp "$exported" "$work/host/data.txt"
  listed=$("$host_cli" --dir "$work/host" --list 2>"$work/host.err") || fail "--list here failed: $(cat "$work/host.err")"
  there=$(sed -n 's/^QV-VM-LIST: //p' "$work/console.txt" | tail -n 1)
  here=$(printf '%s\n' "$listed" | cut -f 1,3 | od -An -v -tx1 | tr -d ' \n')
  echo "listed here:"
  printf '%s\n' "$listed"
  [ -n "$there" ] && [ "$here" = "$there" ] || fail "--list here is not the machine's (hex, paths and values): here $here, there $there"
  printf '%s\n' "$listed" | grep -qxF "$(printf '/bin/qv-target\t0-7\t0xff')" || fail "--list here lacks /bin/qv-target 0-7 0xff"
  # The rule beyond processor 31, of processors this machine may lack.
  if [ "$cpus" -ge 128 ]; then far=64-127; else far=32-$((cpus - 1)); fi
  if [ $((cpus % 4)) -eq 0 ] && [ "$cpus" -ge 8 ]; then
    printf '%s\n' "$listed" | grep -qxF "$(printf '/tmp/qv-wide\t%s\t@%s' "$far" "$far")" ||
      fail "--list here lacks /tmp/qv-wide $far @$far"
  fi
fi
finish
