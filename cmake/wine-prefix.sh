#!/usr/bin/env bash
# wine-prefix.sh make PREFIX [null|x11] | up PREFIX | down PREFIX | seal PREFIX | check PREFIX
#   make:  creates the prefix once (again when the set-up below changes): Wine's own
#          fonts in C:\windows\Fonts, and the graphics driver "null" (windows work
#          without a display; the default) or Wine's X11 driver on a display without a
#          window manager; then seals it (every time, so an older prefix is mended too);
#   up:    make with "null", then starts a persistent wineserver for the test run;
#   down:  stops that wineserver;
#   seal:  the user's shell folders that Wine links to the Linux home become plain
#          folders of the prefix, then check;
#   check: fails, naming them, when a folder of the prefix leads out of it.
set -euo pipefail
action=$1
export WINEPREFIX=$(mkdir -p "$2" && cd "$2" && pwd -P)
driver=${3:-null}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64;        [ -x "$WINE" ] || WINE=$(command -v wine64)
SERVER=/usr/lib/wine/wineserver;  [ -x "$SERVER" ] || SERVER=$(command -v wineserver)

# wineboot makes the user's shell folders (Desktop, Documents, Downloads, Music,
# Pictures, Videos, Templates) links to $HOME, and a program that asks for a missing one
# has it made again the same way: a scan of the profile would walk the Linux home and a
# solve delete files there. Each link below C:\users that leads out of the prefix
# becomes an empty plain folder; links the tests make inside the prefix stay.
seal_prefix() {
  local i
  links_out_of "$WINEPREFIX/drive_c/users"
  for i in "${!out_links[@]}"; do
    rm -f "${out_links[$i]}" && mkdir "${out_links[$i]}"
  done
  check_prefix
}

# No folder of the prefix leads out of it: a link anywhere in it (the drive mappings of
# dosdevices, the prefix's deliberate doors, aside) whose target is outside and is a
# folder, or nothing yet (it may become one), stops the set-up. Links to files, such as
# Wine's own fonts, are no way out for a scan. A new Wine that links another folder out
# fails here loudly instead of exposing the home.
check_prefix() {
  local i found=0
  links_out_of "$WINEPREFIX"
  for i in "${!out_links[@]}"; do
    [ -f "${out_targets[$i]}" ] && continue
    echo "wine-prefix: ${out_links[$i]#"$WINEPREFIX"/} leads out of the prefix to ${out_targets[$i]}" >&2
    found=1
  done
  return "$found"
}

# out_links, out_targets: the links below FOLDER (dosdevices aside) whose targets lie
# outside the prefix, and those targets (resolved, whether they exist or not).
links_out_of() {
  local links targets i
  out_links=() out_targets=()
  mapfile -d '' links < <(find "$1" -path "$WINEPREFIX/dosdevices" -prune -o -type l -print0 2>/dev/null)
  [ ${#links[@]} -gt 0 ] || return 0
  mapfile -d '' targets < <(realpath -m -z -- "${links[@]}")
  for i in "${!links[@]}"; do
    case "${targets[$i]}/" in "$WINEPREFIX"/*) continue ;; esac
    out_links+=("${links[$i]}")
    out_targets+=("${targets[$i]}")
  done
}

make_prefix() {
  # Bump when the set-up below changes, so existing prefixes are redone.
  local version="3 $driver"
  if [ "$(cat "$WINEPREFIX/.vnk-ready" 2>/dev/null)" = "$version" ]; then
    seal_prefix
    return 0
  fi
  "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
  # Debian's Wine looks for its own fonts (package fonts-wine: Tahoma, and Marlett
  # for the title-bar buttons) under a path with ".." in it and never finds them;
  # it does find fonts in C:\windows\Fonts, as Windows keeps them.
  if compgen -G "/usr/share/wine/fonts/*" >/dev/null; then
    ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  else
    echo "wine-prefix: Wine's own fonts are missing (package fonts-wine, scripts/setup.sh installs it)" >&2
  fi
  if [ "$driver" = null ]; then
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  fi
  # No window manager runs: Wine draws the frames itself, and each exit is quick.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$SERVER" -w
  seal_prefix
  echo "$version" > "$WINEPREFIX/.vnk-ready"
}

case "$action" in
  make)
    make_prefix
    ;;
  up)
    make_prefix
    # The server and the processes wineboot leaves running must not hold ctest's
    # output pipe open, or ctest waits for them forever.
    "$SERVER" -p </dev/null >/dev/null 2>&1 || true  # one may already run
    "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
    seal_prefix
    ;;
  seal)
    seal_prefix
    ;;
  check)
    check_prefix
    ;;
  down)
    "$SERVER" -k 2>/dev/null || true
    ;;
esac
