#!/usr/bin/env bash
# Boots a virtual machine with more processors than a rule can name (QEMU,
# software emulation), whose only program is the check program, and reads its
# verdict from the serial console.
#   run.sh CHECK TARGET KERNEL_CACHE WORK
# CHECK: static qv_vm_check; TARGET: static qv_sleeper; KERNEL_CACHE: where
# Debian's kernel is kept between runs; WORK: this run's files (made anew).
# QV_VM_CPUS: processors (40; a multiple of 4 gets 2 packages of two threads
# per core and a NUMA node each, which the check reads back); QV_VM_BOOT_SECONDS: the most the boot may take
# before the test is skipped (300); QV_VM_RUN_SECONDS: the most the checks may
# take after it (300).
# Exit: 0 passed, 1 failed, 77 skipped (this machine cannot run it).
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 CHECK TARGET KERNEL_CACHE WORK" >&2; exit 2; }
check=$(realpath -m "$1") target=$(realpath -m "$2") cache=$(realpath -m "$3") work=$(realpath -m "$4")
cpus=${QV_VM_CPUS:-40}
boot_seconds=${QV_VM_BOOT_SECONDS:-300}
run_seconds=${QV_VM_RUN_SECONDS:-300}

skip() { echo "SKIP: $*"; exit 77; }
# shellcheck source=../support/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

qemu=$(command -v qemu-system-x86_64) || skip "no qemu-system-x86_64 (Debian's qemu-system-x86)"
for tool in cpio gzip; do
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

# The initramfs: the check program as its init, and the target.
rm -rf "$work"
mkdir -p "$work/root/bin" "$work/root/proc" "$work/root/sys" "$work/root/dev" "$work/root/tmp"
cp "$check" "$work/root/init"
cp "$target" "$work/root/bin/qv-target"
(cd "$work/root" && find . | cpio -o -H newc --quiet | gzip -1 >"$work/initrd.gz")

# The machine's shape, as the check is told it: packages of cores of two
# threads, numbered package by package, one NUMA node per package.
shape=(-smp "$cpus" -m 1024)
told=""
if [ $((cpus % 4)) -eq 0 ]; then
  half=$((cpus / 2))
  smp="$cpus,sockets=2,cores=$((cpus / 4)),threads=2"
  # The default model is of a family with no threads per core: its guest
  # would see none; a model of the other maker tells them.
  # shellcheck disable=SC2054  # QEMU's options are lists split by commas
  shape=(-cpu max,vendor=GenuineIntel -smp "$smp" -m 1024
         -object memory-backend-ram,id=mem0,size=512M -object memory-backend-ram,id=mem1,size=512M
         -numa "node,nodeid=0,cpus=0-$((half - 1)),memdev=mem0" -numa "node,nodeid=1,cpus=$half-$((cpus - 1)),memdev=mem1")
  told=" packages2"
fi

log=$work/serial.log
: >"$log"
started=$SECONDS
"$qemu" -accel tcg,thread=multi "${shape[@]}" -display none -nodefaults -no-reboot \
  -serial "file:$log" -kernel "$cache/vmlinuz" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1 -- /bin/qv-target $cpus$told" </dev/null >"$work/qemu.out" 2>&1 &
qemu_pid=$!
stop_qemu() {
  if ours "$qemu_pid"; then kill "$qemu_pid" 2>/dev/null || true; fi
  wait "$qemu_pid" 2>/dev/null || true
}
trap stop_qemu EXIT

# Waits until the log has the line or QEMU ends; false when seconds pass first.
wait_for() {  # pattern seconds
  local until=$((SECONDS + $2))
  while [ $SECONDS -lt $until ]; do
    grep -q "$1" "$log" && return 0
    kill -0 "$qemu_pid" 2>/dev/null || { grep -q "$1" "$log"; return; }
    sleep 1
  done
  return 1
}

show_log() { tr -d '\r' <"$log" | grep -v '^$' || true; }
# What QEMU itself said, and how it ended: a machine that simply ended was
# often ended from outside (QEMU names the sender of a signal).
show_end() {
  local rc=0
  wait "$qemu_pid" 2>/dev/null || rc=$?
  trap - EXIT
  echo "QEMU ended with status $rc after $((SECONDS - started)) s; its output:"
  cat "$work/qemu.out"
}

if ! wait_for 'QV-VM-INIT: up' "$boot_seconds"; then
  show_log
  if kill -0 "$qemu_pid" 2>/dev/null; then
    skip "the machine did not boot within ${boot_seconds} s (software emulation of $cpus processors is too slow here)"
  fi
  show_end
  echo "FAILED: the machine ended before its init ran"
  exit 1
fi
echo "booted in $((SECONDS - started)) s"
if ! wait_for 'QV-VM-INIT: checks ended' "$run_seconds"; then
  echo "the console:"
  show_log
  if kill -0 "$qemu_pid" 2>/dev/null; then
    echo "FAILED: the checks did not end within ${run_seconds} s of the boot"
  else
    show_end
    echo "FAILED: the machine ended before its checks did"
  fi
  exit 1
fi
wait_for 'reboot: Power down' 30 || true
stop_qemu
trap - EXIT
show_log
echo "machine ran $((SECONDS - started)) s in all"
tr -d '\r' <"$log" >"$work/console.txt"
if grep -q '^QV-VM-RESULT: PASS' "$work/console.txt" && ! grep -q '^QV-VM check .*: FAILED' "$work/console.txt"; then
  exit 0
fi
grep -q '^QV-VM-RESULT:' "$work/console.txt" || echo "FAILED: no result line on the console"
exit 1
