#!/usr/bin/env bash
# run-command.sh SOURCE_DIR BUILD_DIR DEPS_CACHE
# The README's run command (scripts/run.sh) as a newcomer meets it, in a run prefix of
# the test's own (BUILD_DIR/run-command/prefix, made once and kept) and a home of the
# test's own whose clone holds the sample threat files where Wine links the user's
# folders. Each time the prefix starts as an older version left it, its shell folders
# linked to that home, and without the product or its service. Then:
#  1. the run seals the prefix; an Express scan, clicked in the window, finds the copies
#     planted in the prefix's own Documents and Solve removes them, while every file of
#     the home stays as it was;
#  2. the scheduler service is registered and runs in the prefix;
#  3. the scanner is closed while a Wine program of the prefix lingers (the clean-up
#     lasts), and the run command started again at once: its scanner still answers
#     after the first run's clean-up, and both runs end well.
# The window is worked by run_command_user.exe (RunCommandUser.cpp) in the prefix.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
deps=$3
if [ "$build" != "$src/build" ]; then
  echo "skipped: scripts/run.sh builds $src/build, and this build is $build"
  exit 77
fi
work="$build/run-command"
prefix="$work/prefix"
home="$work/home"
data="$prefix/drive_c/users/Public/Documents/Varnokel"
program="$prefix/drive_c/Program Files/Varnokel"
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

groups=()
cleanup() {
  for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
  "$SERVER" -k 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/run-*.log; do [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}
# start_run NAME: scripts/run.sh in a process group of its own, with the test's home
# and prefix and no display; sets run (its process) and shown (the display it says
# its scanner draws on).
grace=30
start_run() {
  (unset DISPLAY; export HOME=$home VNK_DEPS_CACHE=$deps VNK_RUN_PREFIX=$prefix VNK_RUN_GRACE=$grace
   exec setsid "$src/scripts/run.sh" >"$work/run-$1.log" 2>&1 </dev/null) &
  run=$!
  groups+=("$run")
  shown=""
  for _ in $(seq 1200); do
    shown=$(sed -n 's/^No display: the scanner runs on the virtual display \(:[0-9]*\)\.$/\1/p' "$work/run-$1.log")
    [ -n "$shown" ] && return 0
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  fail "the $1 run names no display"
}
# user DISPLAY STEP: a step of the scanner's user (RunCommandUser.cpp).
user() { DISPLAY=$1 HOME=$home "$WINE" 'C:\run_command_user.exe' "$2" </dev/null 2>/dev/null | tr -d '\r'; }

# A prefix of an older version: the shell folders linked to the home as wineboot made
# them, the product and its service gone. A new prefix is made so by the run itself.
mkdir -p "$work"
"$SERVER" -k 2>/dev/null || true
if [ -f "$prefix/.vnk-ready" ]; then
  [ -f "$program/VarnokelInstaller.exe" ] && "$WINE" 'C:\Program Files\Varnokel\VarnokelInstaller.exe' /uninstall \
    </dev/null >/dev/null 2>&1
  "$SERVER" -w
  user_folder=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
  for folder in Desktop Downloads Music Pictures Videos AppData/Roaming/Microsoft/Windows/Templates; do
    rm -rf "${user_folder:?}/$folder"
    ln -s "$home" "$user_folder/$folder"
  done
  rm -rf "$user_folder/Documents"
  ln -s "$home/Documents" "$user_folder/Documents"
  rm -rf "$program" "$data" "$prefix/drive_c/Varnokel samples" "$prefix/.vnk-installed-core.dll" "$prefix/.vnk-runs"
fi
# The home: a clone of this project with its sample threat files, at the top and in
# Documents, where the links lead.
rm -rf "$home"
for clone in "$home/clone" "$home/Documents/clone"; do
  mkdir -p "$clone/tests/fixtures/signatures"
  cp "$src"/tests/fixtures/signatures/* "$clone/tests/fixtures/signatures/"
done
# What Wine itself keeps in a home (caches) is no business of the test.
clone_files() { (cd "$home" && find clone Documents/clone -type f | sort); }
(cd "$home" && clone_files | xargs sha256sum) >"$work/home.sums"

# 1. The first run; nothing of Wine starts in the prefix before the run has installed
# the product.
start_run first
first_run=$run first_display=$shown
for _ in $(seq 1800); do [ -f "$data/options.ini" ] && break; sleep 0.1; done
[ -f "$data/options.ini" ] || fail "the first run installed nothing"
user_folder=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
for folder in Desktop Documents Downloads Music Pictures Videos AppData/Roaming/Microsoft/Windows/Templates; do
  [ -d "$user_folder/$folder" ] && [ ! -L "$user_folder/$folder" ] || fail "the run left $folder a link"
done
"$src/cmake/wine-prefix.sh" check "$prefix" || fail "a folder of the run prefix leads out of it"
cp "$build/tests/readme/run_command_user.exe" "$prefix/drive_c/"
planted="$user_folder/Documents/Samples"
mkdir -p "$planted"
cp "$src"/tests/fixtures/signatures/* "$planted/"
user "$first_display" open >/dev/null || fail "the first run's scanner did not open"
scan=$(user "$first_display" express-scan-solve) || fail "the Express scan and solve: $scan"
echo "$scan"
grep -q '^found: Selected [1-9][0-9]* of ' <<<"$scan" || fail "the Express scan found nothing in Documents: $scan"
for sample in vnk-test-adware.bin vnk-test-trojan.bin vnk-test-keylogger.bin; do
  [ ! -e "$planted/$sample" ] || fail "Solve left the planted $sample in the prefix"
done
[ -f "$planted/vnk-test-clean.bin" ] || fail "Solve removed the clean sample"
(cd "$home" && sha256sum --quiet -c "$work/home.sums") || fail "a file of the home changed"
[ "$(clone_files | wc -l)" -eq "$(wc -l <"$work/home.sums")" ] || fail "the clones in the home have new files"
echo "the clone under the home survived the Express scan and Solve"

# 2. The scheduler service.
service=$(user "$first_display" service) || fail "$service"
echo "$service"

# 3. Closed while a Wine program of the prefix lingers (the first run's clean-up waits
# for it), and started again at once: the second run finds the first one's display,
# which stays while the second run uses it, also past the time after which the first
# run stops waiting for the prefix's programs. That time is longer here than the
# run command's own 15 s, so a second run slowed by a busy machine still starts
# within it.
(exec setsid env DISPLAY="$first_display" HOME="$home" "$WINE" 'C:\run_command_user.exe' linger \
   </dev/null >"$work/linger.log" 2>&1) &
lingerer=$!
groups+=("$lingerer")
for _ in $(seq 300); do grep -q lingering "$work/linger.log" && break; sleep 0.1; done
grep -q lingering "$work/linger.log" || fail "the lingering program did not start"
user "$first_display" close >/dev/null || fail "the first run's scanner did not close"
closed=$SECONDS
start_run second
second_run=$run
[ "$shown" = "$first_display" ] || fail "the second run draws on $shown, not on the display of the first run ($first_display)"
user "$shown" open >/dev/null || fail "the second run's scanner did not open"
kill -- "-$lingerer" 2>/dev/null || true
while ((SECONDS - closed < grace + 2)); do sleep 1; done
user "$shown" answers >/dev/null || fail "the second run's scanner died with the first run's clean-up"
user "$shown" close >/dev/null || fail "the second run's scanner did not close"
wait "$second_run" || fail "the second run ended with exit code $?"
wait "$first_run" || fail "the first run ended with exit code $?"
echo "closed and started again at once, the second run lived"
