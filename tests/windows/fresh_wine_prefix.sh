# shellcheck shell=bash
# Sourced by the package tests: a new, empty wine prefix in a temporary
# folder, as on a machine where nothing else is installed, ended and removed
# on exit. Sets `scratch` (the temporary folder) and WINEPREFIX.
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
end_prefix() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap end_prefix EXIT
mkdir "$WINEPREFIX"
wineboot -i >"$scratch/wineboot.log" 2>&1
