#!/bin/sh
# Gives a file or folder of a test's Wine prefix to another Unix user, as if another user
# of the computer had made it: Wine keeps no owner a program sets on a file, and reports
# one of another Unix user as another account's. Wine starts this Unix program for the
# test (GiveToAnotherUser, LinkFixture.h).
#   give-away.sh PREFIX PATH   PATH relative to drive C:, with "/"
set -e
chown 4321:4321 "$1/drive_c/$2"
