# shellcheck shell=bash
# Sourced by the scripts that drive the real program on an X server.

# Exits 77 (skipped) when one of the tools named is missing, except under
# CI=true, where scripts/install-deps.sh has put them there.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      if [[ ${CI:-} == true ]]; then
        echo "ERROR: $tool is missing; scripts/install-deps.sh installs it" >&2
        exit 1
      fi
      echo "$tool is missing: skipped (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

# Waits up to $1 seconds for the command after it to succeed. A first start
# under wine can take many seconds on a busy machine, so deadlines are
# generous and nothing waits a fixed time for the program.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Sets `window` to the program's window once it is up. Searched again and
# again rather than with --sync: a search fails outright when a window it is
# reading goes away, as wine's do while a prefix starts.
find_window() {
  window=$(xdotool search --name '^ZUV Decompressor$' 2>/dev/null | head -n 1)
  [[ -n $window ]]
}
