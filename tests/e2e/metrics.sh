#!/usr/bin/env bash
# --headless --metrics of the real program against real processes: the file
# after each pass, checked by promtool, served by the node exporter's textfile
# collector and read back from it, each value as --status --json gives it. An
# instance held, one of another user (as root: the program, its --status and
# the held instance run as uid 65532, with CAP_SYS_PTRACE to read the path of
# the other, run as 65534), a rule whose path
# holds a quote, a backslash and a byte of no UTF-8.
#   metrics.sh QUORVANE SLEEPER
# Exit 0: passed; 1: failed.
set -u

QV=$(realpath "$1")
SLEEPER=$(realpath "$2")

. "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

end_signal=KILL
make_work metrics
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
chmod 755 "$work"
mkdir -m 755 "$work/Bin" "$work/folder" "$work/textfile"
for name in Held Other; do cp "$SLEEPER" "$work/Bin/$name"; done
lower() { printf '%s' "$1" | LC_ALL=C tr '[:upper:]' '[:lower:]'; }
threads_run() { [ "$(find /proc/"$1"/task -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)" -ge 3 ]; }
start() {  # start NAME [RUNNER...]: an instance of 3 threads; its pid in $started
  local name=$1
  shift
  "$@" "$work/Bin/$name" 3 --max-seconds 300 >/dev/null &
  started=$!
  pids+=("$started")
  poll 10 threads_run "$started" || fail "$name $started did not start"
}
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65532 --regid=65532 --clear-groups --inh-caps=+sys_ptrace --ambient-caps=+sys_ptrace)
  chown 65532:65532 "$work/folder" "$work/textfile" "$XDG_RUNTIME_DIR"
fi
prom="$work/textfile/quorvane.prom"

# --metrics without --headless is bad input.
(cd "$work/folder" && "$QV" --status --metrics "$prom" >/dev/null 2>&1)
[ $? -eq 2 ] || fail "--metrics without --headless was not refused with status 2"

held_rule=$(lower "$work/Bin/Held")
odd_rule=$(lower "$work/Bin/q\"b\\ack")$'\351'
printf '%s|1\n%s|1\n' "$held_rule" "$odd_rule" >"$work/folder/data.txt"
start Held "${as_user[@]}"
if [ "$(id -u)" -eq 0 ]; then
  start Other setpriv --reuid=65534 --regid=65534 --clear-groups
  printf '%s|1\n' "$(lower "$work/Bin/Other")" >>"$work/folder/data.txt"
else
  note "skipped another user's instance: needs root"
fi
[ "${#as_user[@]}" -eq 0 ] || chown 65532:65532 "$work/folder/data.txt"

"${as_user[@]}" "$QV" --dir "$work/folder" --headless --metrics "$prom" >/dev/null 2>"$work/headless.err" &
headless=$!
pids+=("$headless")
# passes_at_least N: the file is there and tells N passes or more.
passes_at_least() {
  [ -f "$prom" ] && [ "$(awk '$1 == "quorvane_passes_total" { print $2 }' "$prom")" -ge "$1" ] 2>/dev/null
}
poll 30 passes_at_least 1 || fail "no metrics file after the first pass: $(cat "$work/headless.err")"

# A second instance of Held: the file of a later pass counts it.
start Held "${as_user[@]}"
poll 60 eval 'passes_at_least 2 && grep -q "^quorvane_rule_instances{rule=\"${held_rule//\//\\/}\"} 2$" "$prom"' ||
  fail "the second instance of Held is not in a later pass's file: $(cat "$prom")"
leftovers=$(find "$work/textfile" -name '*.tmp' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left beside the metrics file"

if command -v promtool >/dev/null; then
  promtool check metrics <"$prom" >"$work/promtool.out" 2>&1 || fail "promtool check metrics: $(cat "$work/promtool.out")"
else
  note "skipped promtool check metrics: promtool is not installed (Debian package prometheus)"
fi

# check_against SOURCE: the metrics in SOURCE (the file, or what the exporter
# serves) are those of --status --json now.
check_against() {
  (cd "$work/folder" && "${as_user[@]}" "$QV" --status --json) >"$work/status.json" 2>"$work/status.err"
  python3 - "$1" "$work/status.json" "$(id -u)" <<'PY' || fail "$1 against --status --json: $(cat "$1")"
import json, re, sys
text = open(sys.argv[1], "rb").read().decode("utf-8", errors="strict")
status = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
root = sys.argv[3] == "0"
series = {}
pair = re.compile(r'([a-z_]+)="((?:[^"\\]|\\.)*)"')
for line in text.splitlines():
    if not line.startswith("quorvane_"):
        continue
    m = re.match(r'([a-z_]+)(?:\{(.*)\})? (\S+)$', line)
    labels = {k: re.sub(r'\\(.)', lambda e: {"n": "\n"}.get(e.group(1), e.group(1)), v)
              for k, v in pair.findall(m.group(2) or "")}
    # The exporter gives every series of a family the same labels, "" where one had none.
    labels = {k: v for k, v in labels.items() if v}
    series[(m.group(1), tuple(sorted(labels.items())))] = float(m.group(3))
causes = ["not-pinned", "other-user", "refused", "absent-processors", "confined", "outside-control-group", "ended"]
bad = []
def get(name, **labels):
    key = (name, tuple(sorted(labels.items())))
    if key not in series:
        bad.append("no series %r" % (key,))
    return series.get(key)
for r in status:
    rule = {"rule": r["path"]}
    if "path_hex" in r:
        rule["rule_hex"] = r["path_hex"]
    if get("quorvane_rule_instances", **rule) != r["instances"]: bad.append("instances of %r" % r["path"])
    if get("quorvane_rule_held", **rule) != r["held"]: bad.append("held of %r" % r["path"])
    for c in causes:
        want = sum(1 for p in r["processes"] if p["state"] == c)
        if get("quorvane_rule_not_held", state=c, **rule) != want: bad.append("%s of %r" % (c, r["path"]))
by_path = {r["path"]: r for r in status}
held = [r for r in status if "/bin/held" in r["path"]][0]
if held["instances"] != 2 or held["held"] != 2: bad.append("Held: %r" % held)
odd = [r for r in status if "path_hex" in r]
if len(odd) != 1 or not odd[0]["path_hex"].endswith("e9"): bad.append("the odd rule: %r" % odd)
if root:
    other = [r for r in status if "/bin/other" in r["path"]][0]
    if [p["state"] for p in other["processes"]] != ["other-user"]: bad.append("Other: %r" % other)
if len(status) != (3 if root else 2): bad.append("rules: %d" % len(status))
if get("quorvane_pass_pinned") != 2: bad.append("pinned: %r" % series.get(("quorvane_pass_pinned", ())))
if not get("quorvane_pass_processes") >= 2: bad.append("processes seen")
if not 0 < get("quorvane_pass_duration_seconds") < 3600: bad.append("duration")
if not get("quorvane_passes_total") >= 2: bad.append("passes")
for b in bad: print("metrics: " + b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
}
check_against "$prom"

if command -v prometheus-node-exporter >/dev/null; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  prometheus-node-exporter --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$work/textfile" --web.listen-address="127.0.0.1:$port" \
    >"$work/exporter.log" 2>&1 &
  exporter=$!
  pids+=("$exporter")
  served() { curl -sf "http://127.0.0.1:$port/metrics" >"$work/served.txt"; }
  poll 30 served || fail "the node exporter did not answer on port $port: $(cat "$work/exporter.log")"
  grep -q '^node_textfile_scrape_error 0$' "$work/served.txt" ||
    fail "the textfile collector did not take the file: $(grep textfile "$work/served.txt")"
  check_against "$work/served.txt"
  kill -TERM "$exporter"
  wait "$exporter" 2>/dev/null
else
  note "skipped the node exporter: prometheus-node-exporter is not installed"
fi

kill -TERM "$headless" 2>/dev/null
wait "$headless"
rc=$?
[ "$rc" -eq 0 ] || fail "--headless ended with status $rc: $(cat "$work/headless.err")"
finish
