#!/usr/bin/env bash
# What `cmake --install` puts on a Linux desktop, checked as a desktop would
# read it: the entry and the AppStream metadata pass their validators, the
# icons are there, and in a private XDG prefix a .zuv archive is of the new
# type, by its name and by its content, with the installed entry its handler.
#
#   desktop_install_test.sh BUILD_DIR APP_ID SAMPLE_MAKER
#
# Exits 77 (skipped) when a tool is missing, except under CI=true.
set -euo pipefail
build=$1
app_id=$2
sample_maker=$3

# shellcheck source=tests/gui/x_session.sh
source "$(dirname "$0")/../gui/x_session.sh"
require_tools desktop-file-validate appstreamcli update-mime-database update-desktop-database \
  xdg-mime mimetype

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "ERROR: $*" >&2
  exit 1
}

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
entry=$share/applications/$app_id.desktop

desktop-file-validate "$entry"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"

program=$(sed -n 's/^Exec=\([^ ]*\) %f$/\1/p' "$entry")
[[ -n $program && -x $prefix/bin/$program ]] || fail "the entry starts '$program', which is not installed"
mapfile -t icons < <(find "$share/icons/hicolor" -name "$app_id.png")
((${#icons[@]} >= 3)) || fail "only ${#icons[@]} icon sizes: ${icons[*]}"
[[ -f $share/icons/hicolor/scalable/apps/$app_id.svg ]] || fail "no scalable icon"

# Nothing of the machine's own user settings takes part.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
export XDG_CONFIG_DIRS=$scratch/etc XDG_DATA_DIRS=$share:/usr/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$HOME"
update-mime-database "$share/mime"
update-desktop-database "$share/applications"

"$sample_maker" "$scratch"
cp "$scratch/sample.zuv" "$scratch/archive-without-a-suffix"
for file in sample.zuv archive-without-a-suffix; do
  type=$(xdg-mime query filetype "$scratch/$file")
  [[ $type == application/x-zuv ]] || fail "$file is of type '$type', not application/x-zuv"
done
handler=$(xdg-mime query default application/x-zuv)
[[ $handler == "$app_id.desktop" ]] || fail "a .zuv file opens with '$handler', not $app_id.desktop"
echo "The entry, the metadata, ${#icons[@]} icon sizes and the .zuv type are in place"
