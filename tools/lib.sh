# shellcheck shell=bash
# What the tools share: the programs they name, each found in one place and
# overridable from the environment, and the configure-and-build step whose
# logs are shown only when it fails.

# The fuzz stage's compilers: libFuzzer's runtime is Debian's
# libclang-rt-14-dev (tools/deps.sh), so clang 14 before any other.
QV_CLANG=${QV_CLANG:-$(command -v clang-14 || command -v clang || echo clang-14)}
QV_CLANGXX=${QV_CLANGXX:-$(command -v clang++-14 || command -v clang++ || echo clang++-14)}
# Debian's own interpreter, which has the modules tools/deps.sh installs
# (python3-pefile); a python3 earlier in PATH, a virtual environment's, may not.
if [ -z "${QV_PYTHON:-}" ]; then
  if [ -x /usr/bin/python3 ]; then QV_PYTHON=/usr/bin/python3; else QV_PYTHON=$(command -v python3 || echo python3); fi
fi

# qv_build DIR JOBS CONFIGURE_OPTION... [-- BUILD_OPTION...]: configures the
# tree into DIR and builds it, the output in DIR.configure.log and
# DIR.build.log; on a failure shows the end of the log that has it and
# returns 1.
qv_build() {
  local dir=$1 jobs=$2 top conf=()
  shift 2
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  while [ $# -ne 0 ] && [ "$1" != -- ]; do
    conf+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  mkdir -p "$dir"
  if ! cmake -S "$top" -B "$dir" "${conf[@]}" >"$dir.configure.log" 2>&1; then
    echo "configure of $dir failed; the end of $dir.configure.log:"
    tail -n 40 "$dir.configure.log"
    return 1
  fi
  if ! cmake --build "$dir" -j "$jobs" "$@" >"$dir.build.log" 2>&1; then
    echo "build of $dir failed; the end of $dir.build.log:"
    tail -n 40 "$dir.build.log"
    return 1
  fi
}
