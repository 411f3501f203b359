#!/bin/sh
# Pending lists that are links, for the passes' test. Wine cannot make links itself
# (CreateSymbolicLinkW does nothing there) but follows a Unix symbolic link whatever the
# open flags say, so the links are made on this side; what they lead to is written by
# the test.
set -e
root="$1/drive_c/VarnokelTestListLinks"
rm -rf "$root"
mkdir -p "$root/data" "$root/elsewhere"
ln -s ../elsewhere/list.dat "$root/data/solve.dat"
ln -s ../elsewhere/codes.dat "$root/data/restore.dat"
