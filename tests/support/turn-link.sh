#!/bin/sh
# Turns a file or folder of a test's Wine prefix into a link at the moment the test
# chooses, as another user of the computer would between two steps of the elevated copy:
# what stands there is moved aside ("<name>.aside") and a Unix symbolic link, which Wine
# shows as a link, takes its place. Wine cannot make links itself, but starts this Unix
# program for the test (TTurnedLink, LinkFixture.h). Without a target, the link goes and
# what was moved aside comes back.
#   turn-link.sh PREFIX PATH [TARGET]   PATH and TARGET relative to drive C:, with "/"
set -e
c="$1/drive_c"
if [ $# -ge 3 ]; then
  if [ -e "$c/$2" ] || [ -L "$c/$2" ]; then mv "$c/$2" "$c/$2.aside"; fi
  ln -s "$c/$3" "$c/$2"
else
  if [ -L "$c/$2" ]; then rm "$c/$2"; fi
  if [ -e "$c/$2.aside" ] || [ -L "$c/$2.aside" ]; then mv "$c/$2.aside" "$c/$2"; fi
fi
