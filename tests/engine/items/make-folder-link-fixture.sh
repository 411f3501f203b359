#!/bin/sh
# Folder links in the Wine prefix for the folder item's test. Wine cannot make links
# itself (CreateSymbolicLinkW does nothing there), but shows a Unix symbolic link to a
# folder as a folder link (a reparse point), so the links are made on this side.
set -e
root="$1/drive_c/VarnokelTestFolderItemLinks"
rm -rf "$root"
mkdir -p "$root/outside" "$root/Toolbar"
echo precious > "$root/outside/precious.doc"
echo x > "$root/Toolbar/a.dll"
ln -s ../outside "$root/Toolbar/link"
ln -s outside "$root/ToolbarLink"
