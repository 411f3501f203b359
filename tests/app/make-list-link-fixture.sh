#!/bin/sh
# Pending lists and a backup store that are links, for the passes' test. Wine cannot make links itself
# (CreateSymbolicLinkW does nothing there) but follows a Unix symbolic link whatever the
# open flags say, so the links are made on this side; what they lead to is written by
# the test.
set -e
root="$1/drive_c/VarnokelTestListLinks"
rm -rf "$root"
mkdir -p "$root/data" "$root/elsewhere"
ln -s ../elsewhere/list.dat "$root/data/solve.dat"
ln -s ../elsewhere/codes.dat "$root/data/restore.dat"
# A data folder whose backup store is a link to a folder of numbered folders.
mkdir -p "$root/linked-store" "$root/victim/5" "$root/victim/7"
echo precious > "$root/victim/5/precious.txt"
echo precious > "$root/victim/7/precious.txt"
ln -s ../victim "$root/linked-store/backuped"
