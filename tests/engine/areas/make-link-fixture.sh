#!/bin/sh
# Folder links in the Wine prefix for the folder area's test. Wine cannot make links
# itself (CreateSymbolicLinkW does nothing there), but shows a Unix symbolic link to a
# folder as a folder link (a reparse point), so the links are made on this side.
set -e
root="$1/drive_c/VarnokelTestLinks"
rm -rf "$root"
mkdir -p "$root/outside" "$root/ToolbarX"
echo precious > "$root/outside/precious.doc"
echo x > "$root/ToolbarX/a.dll"
ln -s ../outside "$root/ToolbarX/link"
ln -s .. "$root/ToolbarX/loop"
# A second way to every folder of drive C: (C:\VarnokelTestLinks\up\ProgramData ...).
ln -s .. "$root/up"
