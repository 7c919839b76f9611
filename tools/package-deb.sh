#!/usr/bin/env bash
# Makes the two Debian packages from a Release build (quorvane-cli, the
# program with no windows and the units; quorvane, the windowed program),
# checks them with lintian, installs the server's alone with apt and runs it
# and its units' checks, adds the desktop's, and purges both again, leaving
# the machine as it was.
# Usage: tools/package-deb.sh BUILD_DIR (as root, or a user with sudo)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/lib.sh
. "$top/tools/lib.sh"
dir=${1:?usage: $0 BUILD_DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
fail() {
  echo "package: $*" >&2
  exit 1
}

# The README's recipe: the prefix /usr alone brings in Debian's build flags
# (dpkg-buildflags), which the lintian check below holds it to.
rm -f "$dir"/quorvane_*.deb "$dir"/quorvane-cli_*.deb
qv_build "$dir" "$(nproc)" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQV_TESTS=OFF -DQV_BENCH=OFF ||
  fail "the build failed"
(cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1 || { tail -n 40 "$dir/cpack.log"; fail "cpack failed"; }
one_deb() {  # the one package file of that name that cpack made
  local debs=("$dir/$1"_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "cpack made no single package $1: ${debs[*]}"; fi
  printf '%s\n' "${debs[0]}"
}
server=$(one_deb quorvane-cli)
deb=$(one_deb quorvane)
echo "made $(basename "$server") and $(basename "$deb")"
names() { tr ',' '\n' | awk '{print $1}'; }

# What each holds and what it depends on, as dpkg-shlibdeps read it from its
# program: the server's, nothing of Qt or of a display.
has_files() {  # DEB FILE...
  local deb=$1 contents
  shift
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in "$@"; do
    grep -qx "\./$f" <<<"$contents" || fail "$(basename "$deb") lacks /$f"
  done
}
has_files "$server" usr/bin/quorvane-cli \
  usr/lib/systemd/user/quorvane@.service usr/lib/systemd/system/quorvane@.service \
  usr/libexec/quorvane/check-folder usr/share/man/man1/quorvane-cli.1.gz \
  usr/share/doc/quorvane-cli/README.md usr/share/doc/quorvane-cli/docs/command-line.md usr/share/doc/quorvane-cli/copyright \
  usr/share/doc/quorvane-cli/changelog.gz usr/share/bash-completion/completions/quorvane-cli \
  usr/share/lintian/overrides/quorvane-cli usr/share/doc/quorvane-cli/examples/exec-events.conf
has_files "$deb" usr/bin/quorvane usr/share/applications/quorvane.desktop \
  usr/share/icons/hicolor/scalable/apps/quorvane.svg usr/share/icons/hicolor/48x48/apps/quorvane.png \
  usr/share/icons/hicolor/16x16/apps/quorvane.png usr/share/man/man1/quorvane.1.gz \
  usr/share/doc/quorvane/README.md usr/share/doc/quorvane/docs/command-line.md usr/share/doc/quorvane/copyright usr/share/doc/quorvane/changelog.gz \
  usr/share/bash-completion/completions/quorvane usr/share/metainfo/org.quorvane.quorvane.metainfo.xml
# One of them holds each file: the desktop's has no unit and no server program.
both=$(comm -12 <(dpkg-deb -c "$server" | awk '$1 !~ /^d/ {print $6}' | sort) \
                <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort))
[ -z "$both" ] || fail "both packages hold $both"
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$server" Version)" = "$version" ] ||
  fail "the versions differ: $(dpkg-deb -f "$server" Version) and $version"
sdepends=$(dpkg-deb -f "$server" Depends)
echo "quorvane-cli Depends: $sdepends"
for lib in libc6 libstdc++6; do
  names <<<"$sdepends" | grep -qxF "$lib" || fail "the server's dependencies name no $lib"
done
if qt=$(names <<<"$sdepends" | grep -Ei '^<?libqt|qt6|^libxcb|^libx11|^libwayland|^libgl1|^libegl'); then
  fail "the server package depends on a library of the windows: $qt"
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "quorvane Depends: $depends"
for lib in libc6 libqt6widgets6 libqt6core6 libstdc++6; do
  names <<<"$depends" | grep -qxF "$lib" || fail "the desktop's dependencies name no $lib"
done
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ *$//' | grep -qxF "quorvane-cli (= $version)" ||
  fail "the desktop package does not depend on quorvane-cli (= $version): $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
names <<<"$recommends" | grep -qxF qt6-wayland ||
  fail "the package recommends no qt6-wayland (Recommends: $recommends): Wayland sessions need it"
# The units' instances are stopped and disabled by the package that holds them.
control=$(dpkg-deb --ctrl-tarfile "$server" | tar -t)
for script in prerm postrm; do
  grep -qx "\./$script" <<<"$control" || fail "the server package has no $script"
done

# No warning either (the maintainer scripts among them), and none of the
# notes on hardening that Debian's build flags bring (bindnow, fortify).
lint=$(lintian --fail-on error,warning -I "$server" "$deb" 2>&1) ||
  { echo "$lint"; fail "lintian found errors or warnings"; }
echo "lintian:"
echo "$lint"
if grep -q ': hardening-' <<<"$lint"; then fail "lintian finds the program built without Debian's hardening flags"; fi

# The AppStream entry as a software centre reads it, beside the desktop entry
# that it names.
tree=$(mktemp -d)
dpkg-deb -x "$deb" "$tree"
v=$(appstreamcli validate --no-net --pedantic "$tree/usr/share/metainfo/org.quorvane.quorvane.metainfo.xml" 2>&1) ||
  { rm -rf "$tree"; fail "appstreamcli validate: $v"; }
if grep -q '^[EWIP]:' <<<"$v"; then rm -rf "$tree"; fail "appstreamcli validate: $v"; fi
v=$(appstreamcli validate-tree --no-net "$tree" 2>&1) || { rm -rf "$tree"; fail "appstreamcli validate-tree: $v"; }
if grep -q '^[EW]:' <<<"$v"; then rm -rf "$tree"; fail "appstreamcli validate-tree: $v"; fi
rm -rf "$tree"
echo "appstreamcli validate: clean"

# Other clones' runs of this check on this machine take turns, so that one's
# purge never pulls the package from under another's check.
exec 9</var/lib/dpkg
flock -w 900 9 || fail "another run of this check held the package for 15 minutes"
for p in quorvane quorvane-cli; do
  if dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q ' installed$'; then
    fail "$p is installed on this machine already; this check installs and purges it, so purge it first (apt-get purge $p)"
  fi
done
work=$(mktemp -d)
installed=0
links=()
rules_root=""
cleanup() {
  local p known=()
  for p in quorvane quorvane-cli; do
    if dpkg-query -W "$p" >/dev/null 2>&1; then known+=("$p"); fi
  done
  if [ "$installed" = 1 ] && [ ${#known[@]} -gt 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${known[@]}" >"$work/purge.log" 2>&1 ||
      cat "$work/purge.log" >&2
  fi
  # Links this check made that a failed removal left.
  for l in "${links[@]}"; do
    if [ -L "$l" ]; then $sudo rm -f "$l"; fi
  done
  if [ -n "$rules_root" ]; then $sudo rm -rf "$rules_root"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Only what tools/deps.sh installed may serve the dependencies: apt's plan
# must install the named package alone, so nothing is downloaded.
install_deb() {  # PACKAGE DEB
  local plan others
  plan=$($sudo apt-get install -s -q "$2" 2>&1) || { echo "$plan"; fail "apt-get cannot install $2"; }
  others=$(awk -v p="$1" '$1 == "Inst" && $2 != p {print $2}' <<<"$plan")
  [ -z "$others" ] || fail "installing $1 would bring more packages, missing from tools/deps.sh: $others"
  installed=1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    -o DPkg::Lock::Timeout=300 "$2" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install of $2 failed"; }
  dpkg-query -W -f='${Status}\n' "$1" | grep -q ' installed$' || fail "apt-get did not install $1"
}
version_is() {  # PROGRAM: its --version, as installed on PATH
  local out
  [ "$(command -v "$1")" = "/usr/bin/$1" ] || fail "$1 on PATH is $(command -v "$1"), not /usr/bin/$1"
  out=$("/usr/bin/$1" --version) || fail "$1 --version failed"
  echo "$1 --version: $out"
  [ "$out" = "$1 $version" ] || fail "$1 --version said \"$out\", not \"$1 $version\""
}

# The server's package first, alone: what it and its dependencies, all the
# way down, bring holds no Qt and nothing of a display.
install_deb quorvane-cli "$server"
if dpkg-query -W -f='${Status}\n' quorvane 2>/dev/null | grep -q ' installed$'; then
  fail "installing quorvane-cli installed quorvane too"
fi
closure=$(apt-cache depends --recurse --important quorvane-cli 2>&1) ||
  { echo "$closure"; fail "apt-cache depends quorvane-cli failed"; }
if qt=$(grep -v '^ ' <<<"$closure" | grep -Ei '^<?libqt|qt6|^libxcb|^libx11|^libwayland|^libgl1|^libegl' | sort -u | tr '\n' ' '); then
  fail "quorvane-cli pulls in libraries of the windows: $qt"
fi
echo "quorvane-cli alone: $(grep -vc '^ ' <<<"$closure") packages with what it depends on, none of Qt or a display"
version_is quorvane-cli

# The completion, as bash-completion loads it for the command: the options,
# "all" after --set's path, folders after --dir.
mkdir "$work/folder"
completes() {  # PROGRAM
  local completion=/usr/share/bash-completion/completions/$1 loaded case words want got
  complete_words() {  # the words offered for the command line "$@", the last word completed
    # shellcheck disable=SC2016
    bash --norc --noprofile -c 'source "$1" || exit 1; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      "$(complete -p "$1" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")" || exit 1; printf "%s\n" "${COMPREPLY[@]}"' \
      _ "$completion" "$@"
  }
  # shellcheck disable=SC2016
  loaded=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' _ "$completion" "$1") ||
    fail "sourcing $completion gave no completion for $1"
  echo "completion: $loaded"
  for case in "--s|--set" "--set|/usr/bin/make|a|all" "--set|/usr/bin/make|one|one-per-core" "--m|--map" \
              "--dir|$work/fol|$work/folder" "--hel|--help" "--headless|--l|--list"; do
    IFS='|' read -ra words <<<"$case"
    want=${words[-1]}
    unset 'words[-1]'
    got=$(complete_words "$1" "${words[@]}") || fail "the completion failed on: $1 ${words[*]}"
    [ "$got" = "$want" ] || fail "completing \"$1 ${words[*]}\" offered \"$got\", not \"$want\""
  done
  echo "completion of $1: options, all and folders offered"
}
completes quorvane-cli

# The plain start of the program with no windows is refused, with no display.
if out=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/quorvane-cli 2>&1); then
  fail "the plain start of quorvane-cli succeeded: $out"
else
  status=$?
  [ "$status" = 2 ] || fail "the plain start of quorvane-cli ended with $status, not 2: $out"
fi
echo "quorvane-cli with no action: $out"

printf '/usr/bin/make|0003\r\n/opt/tool/run|0105\r\n' >"$work/data.txt"
out=$(/usr/bin/quorvane-cli --dir "$work" --list) || fail "quorvane-cli --list failed"
echo "quorvane-cli --list:"
echo "$out"
expect=$(printf '/usr/bin/make\t0-1\t0x3\n/opt/tool/run\t0,2,8\t0x105')
[ "$out" = "$expect" ] || fail "--list printed \"$out\", not \"$expect\""

# Both units run the program with no windows; as systemd reads them (no
# warning either), with the desktop's package not installed.
for unit in /usr/lib/systemd/system/quorvane@.service /usr/lib/systemd/user/quorvane@.service; do
  program=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$unit")
  [ "$program" = /usr/bin/quorvane-cli ] || fail "$unit runs \"$program\", not /usr/bin/quorvane-cli"
done
if command -v systemd-analyze >/dev/null; then
  v=$(systemd-analyze verify /usr/lib/systemd/system/quorvane@.service 2>&1) ||
    fail "systemd-analyze verify of the system unit failed: $v"
  [ -z "$v" ] || fail "systemd-analyze warns of the system unit: $v"
  mkdir -m 0700 "$work/runtime"
  v=$(XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify /usr/lib/systemd/user/quorvane@.service 2>&1) ||
    fail "systemd-analyze verify of the user unit failed: $v"
  [ -z "$v" ] || fail "systemd-analyze warns of the user unit: $v"
  echo "systemd-analyze verify: both units clean"
  # The drop-in that gives the system unit the exec events, beside a copy of
  # the unit, where verify reads it as it would under /etc.
  mkdir -p "$work/units/quorvane@.service.d"
  cp /usr/lib/systemd/system/quorvane@.service "$work/units/"
  cp /usr/share/doc/quorvane-cli/examples/exec-events.conf "$work/units/quorvane@.service.d/"
  v=$(systemd-analyze verify "$work/units/quorvane@.service" 2>&1) ||
    fail "systemd-analyze verify of the system unit with the exec events' drop-in failed: $v"
  [ -z "$v" ] || fail "systemd-analyze warns of the system unit with the exec events' drop-in: $v"
  echo "systemd-analyze verify: the system unit with the exec events' drop-in clean"
else
  fail "systemd-analyze is missing (package systemd)"
fi

# The system unit's check of its folder: root's own folders pass; a folder
# that others may change, or one named through a link, is refused.
check=/usr/libexec/quorvane/check-folder
$check / || fail "check-folder refused /"
mkdir -m 0755 "$work/rules"
ln -s "$work/rules" "$work/link"
for bad in "$work/rules" "$work/link" "$work/absent" relative; do
  if msg=$($check "$bad" 2>&1); then
    fail "check-folder accepted $bad"
  fi
  echo "check-folder refuses $bad: $msg"
done
# Its data.txt: root's own, written by root (and root's group) alone, no
# link; a folder of root's own with no such file passes. /var/lib and those
# above it are root's, unlike the temporary folder's.
rules_root=$($sudo mktemp -d /var/lib/qv-check.XXXXXX)
$sudo chmod 0755 "$rules_root"
$check "$rules_root" || fail "check-folder refused $rules_root with no data.txt"
# MODE|OWNER:GROUP|a link instead (1)|refused (1)|text of the refusal
while IFS='|' read -r mode owner link refused text; do
  $sudo rm -f "$rules_root/data.txt" "$rules_root/elsewhere"
  $sudo touch "$rules_root/elsewhere"
  if [ -n "$link" ]; then
    $sudo ln -s elsewhere "$rules_root/data.txt"
    case="a link"
  else
    $sudo install -m "$mode" -o "${owner%:*}" -g "${owner#*:}" /dev/null "$rules_root/data.txt"
    case="mode $mode, $owner"
  fi
  if msg=$($check "$rules_root" 2>&1); then
    [ -z "$refused" ] || fail "check-folder accepted a data.txt of $case"
  else
    [ -n "$refused" ] || fail "check-folder refused a data.txt of $case: $msg"
    [[ "$msg" == *"$rules_root/data.txt"*"$text"* ]] || fail "check-folder on a data.txt of $case said: $msg"
    echo "check-folder refuses a data.txt of $case: $msg"
  fi
done <<EOF
0644|0:0|||
0600|0:0|||
0664|0:0|||
0666|0:0||1|owner root 0, group root 0, mode 666) is writable by others
0602|0:0||1|mode 602) is writable by others
0664|0:65534||1|group nogroup 65534, mode 664) is writable by its group
0644|65534:0||1|owner nobody 65534, group root 0, mode 644) does not belong to root
|0:0|1|1|is a link to elsewhere
EOF
$sudo rm -f "$rules_root/data.txt" "$rules_root/elsewhere"
# rules.d beside it: root's folder, and each rules file as data.txt.
$sudo install -d -m 0755 -o 0 -g 0 "$rules_root/rules.d"
$sudo install -m 0644 -o 0 -g 0 /dev/null "$rules_root/rules.d/base.txt"
$check "$rules_root" || fail "check-folder refused a rules.d of root's own"
# WHAT|the step that spoils it|text of the refusal
while IFS='|' read -r what spoil text; do
  $sudo sh -c "$spoil"
  if msg=$($check "$rules_root" 2>&1); then
    fail "check-folder accepted $what"
  else
    [[ "$msg" == *"$rules_root/rules.d"*"$text"* ]] || fail "check-folder on $what said: $msg"
    echo "check-folder refuses $what: $msg"
  fi
  $sudo chmod 0755 "$rules_root/rules.d"
  $sudo rm -f "$rules_root/rules.d/other.txt"
done <<SPOILS
a rules.d that others may write|chmod 0777 '$rules_root/rules.d'|is writable by others (mode 777)
a rules file that others may write|install -m 0646 /dev/null '$rules_root/rules.d/other.txt'|mode 646) is writable by others
a rules file of another user|install -m 0644 -o 65534 /dev/null '$rules_root/rules.d/other.txt'|does not belong to root
a rules file that is a link|ln -s base.txt '$rules_root/rules.d/other.txt'|is a link to base.txt
SPOILS
$sudo rm -rf "$rules_root/rules.d"

# The system unit's capabilities are enough: root holding only those (and no
# new privileges) pins another user's process, run from a copy of sleep of
# this check's own, so no other program of the machine is touched. As the
# unit is (its own network namespace, PrivateNetwork=yes) it says it looks
# for new processes once a second; with the exec events' drop-in (its
# capability added, and the machine's namespace if it says so) it says
# nothing, and a process started after it is pinned. The address families are a seccomp filter of
# systemd's, which only systemd as the machine's init applies; the verify
# above reads them.
caps=$(sed -n 's/^CapabilityBoundingSet=//p' /usr/lib/systemd/system/quorvane@.service)
[ -n "$caps" ] || fail "the system unit sets no CapabilityBoundingSet"
dropin=/usr/share/doc/quorvane-cli/examples/exec-events.conf
more=$(sed -n 's/^CapabilityBoundingSet=//p' "$dropin")
[ "$more" = CAP_NET_ADMIN ] || fail "the drop-in adds the capabilities \"$more\", not CAP_NET_ADMIN alone"
grep -qx 'RestrictAddressFamilies=AF_NETLINK' "$dropin" || fail "the drop-in adds no AF_NETLINK"
[ "$(grep -c '^[A-Za-z]' "$dropin")" = 3 ] || fail "the drop-in sets more than its three lines: $(grep '^[A-Za-z]' "$dropin")"
read -ra capList <<<"$caps"
bounding() { printf -- '-all'; for c in "$@"; do c=${c#CAP_}; printf ',+%s' "${c,,}"; done; }
if [ "$(nproc)" -lt 2 ]; then
  echo "skipped the capability check: one processor"
else
  chmod 0755 "$work"
  cp "$(command -v sleep)" "$work/qv-target"
  printf '%s|0001\r\n' "$work/qv-target" >"$work/rules/data.txt"
  mask_of() { taskset -p "$1" 2>/dev/null | awk '{print $NF}'; }
  for way in unit drop-in; do
    if [ "$way" = unit ]; then
      bset=$(bounding "${capList[@]}")
      ns=(unshare --net)
    else
      bset=$(bounding "${capList[@]}" "$more")
      ns=()
      grep -qx 'PrivateNetwork=no' "$dropin" || ns=(unshare --net)
    fi
    $sudo setpriv --reuid=65534 --regid=65534 --clear-groups "$work/qv-target" 60 &
    target=$!
    $sudo "${ns[@]}" setpriv --bounding-set="$bset" --inh-caps=-all --no-new-privs \
      /usr/bin/quorvane-cli --headless --dir "$work/rules" >"$work/headless.log" 2>&1 &
    headless=$!
    pinned=""
    for _ in $(seq 100); do
      pid=$(pgrep -P "$target" -x qv-target || echo "$target")
      [ "$(mask_of "$pid")" = 1 ] && { pinned=1; break; }
      sleep 0.1
    done
    # Told (or not) before its first pass, which has pinned the target.
    looks=$(grep -c 'new processes are looked for once a second' "$work/headless.log" || true)
    late_pinned=""
    if [ -n "$pinned" ] && [ "$way" = drop-in ]; then
      $sudo setpriv --reuid=65534 --regid=65534 --clear-groups "$work/qv-target" 60 &
      late=$!
      for _ in $(seq 100); do
        pid=$(pgrep -P "$late" -x qv-target || echo "$late")
        [ "$(mask_of "$pid")" = 1 ] && { late_pinned=1; break; }
        sleep 0.1
      done
      $sudo kill "$late" 2>/dev/null || true
      wait "$late" 2>/dev/null || true
    fi
    $sudo kill -TERM "$headless"
    status=0
    wait "$headless" || status=$?
    $sudo kill "$target" 2>/dev/null || true
    wait "$target" 2>/dev/null || true
    [ -n "$pinned" ] || { cat "$work/headless.log"; fail "root as the $way gives it did not pin a process of user 65534"; }
    [ "$status" = 0 ] || { cat "$work/headless.log"; fail "quorvane-cli --headless ($way) ended with status $status on SIGTERM"; }
    if [ "$way" = unit ]; then
      [ "$looks" = 1 ] || { cat "$work/headless.log"; fail "the unit as it is did not say once that it looks once a second"; }
      echo "root with $caps alone, in its own network namespace, pinned a process of user 65534 and looks once a second; --headless ended with 0 on SIGTERM"
    else
      [ "$looks" = 0 ] || { cat "$work/headless.log"; fail "with the drop-in it still looks once a second"; }
      [ -n "$late_pinned" ] || { cat "$work/headless.log"; fail "with the drop-in a process started after it was not pinned"; }
      echo "root with $caps $more hears the exec events (nothing said of the look) and pinned a process started after it"
    fi
  done
fi

# The desktop's package beside it: the windowed program and its completion.
install_deb quorvane "$deb"
version_is quorvane
completes quorvane

# Instances enabled as the README says, for the system and for every user
# (no service manager runs here to stop them): the removal disables them,
# leaving no link to a unit that is gone.
instance=quorvane@$(systemd-escape --path "$work/rules").service
$sudo systemctl enable "$instance" >/dev/null 2>&1 || fail "systemctl enable $instance failed"
$sudo systemctl --global enable "$instance" >/dev/null 2>&1 || fail "systemctl --global enable $instance failed"
links=(/etc/systemd/system/multi-user.target.wants/"$instance" /etc/systemd/user/default.target.wants/"$instance")
for l in "${links[@]}"; do
  [ -L "$l" ] || fail "enabling $instance made no $l"
done

# The server's package purged: the desktop's, which needs it, goes too.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q quorvane-cli >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "apt-get purge quorvane-cli failed"; }
installed=0
for l in "${links[@]}"; do
  [ ! -L "$l" ] || { cat "$work/purge.log"; fail "the removal left $l enabling $instance"; }
done
echo "removal: $instance disabled for the system and for every user"
for p in quorvane-cli quorvane; do
  if dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qv 'not-installed'; then
    fail "$p is still known to dpkg after the purge: $(dpkg-query -W -f='${Status}' "$p")"
  fi
done
for f in /usr/bin/quorvane /usr/bin/quorvane-cli /usr/lib/systemd/system/quorvane@.service /usr/share/doc/quorvane \
         /usr/share/doc/quorvane-cli; do
  [ ! -e "$f" ] || fail "$f is still there after the purge"
done
echo "packages: built, linted, installed (the server's alone first), run and purged"
