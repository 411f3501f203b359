#!/usr/bin/env bash
# Brings a fresh Debian machine to the point where the project builds and its
# tests run: the cross toolchain, Wine and the third-party sources (as Debian
# source packages, kept in a cache outside the work tree). Quick when all is there.
set -euo pipefail

CACHE="${VNK_DEPS_CACHE:-$HOME/.cache/varnokel-deps}"
mkdir -p "$CACHE"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# fonts-wine is only recommended by Wine, and recommends are not installed: without it
# Wine has no Tahoma of its own and title-bar buttons draw as letters.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 fonts-wine libz-mingw-w64-dev
          xvfb imagemagick zip python3 dpkg-dev cmake tcl googletest fp-utils openssl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A private deb-src configuration derived from the machine's own apt sources;
# the system's apt configuration is never touched.
APTDIR="$CACHE/apt"
aptopts=(-o "Dir::Etc::SourceList=$APTDIR/sources.list" -o "Dir::Etc::SourceParts=$APTDIR/sources.list.d"
         -o "Dir::State::Lists=$APTDIR/lists" -o "Dir::Cache=$APTDIR/cache" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")

prepare_apt() {
  [ -f "$APTDIR/lists/.updated" ] && return 0
  mkdir -p "$APTDIR/sources.list.d" "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial"
  : > "$APTDIR/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$APTDIR/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$APTDIR/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Only Debian's own archives carry the sources we want.
    grep -qi 'debian' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$APTDIR/sources.list.d/$(basename "$f")"
  done
  apt-get "${aptopts[@]}" update -qq
  touch "$APTDIR/lists/.updated"
}

# fetch NAME DIR [fallback-version]: unpacks the Debian source package NAME into $CACHE/DIR.
fetch() {
  local name=$1 dir=$2 fallback=${3:-}
  [ -f "$CACHE/$dir/.fetched" ] && return 0
  prepare_apt
  local work="$CACHE/src-$name"
  rm -rf "$work" "$CACHE/$dir"; mkdir -p "$work"
  if ! (cd "$work" && apt-get "${aptopts[@]}" source -qq "$name" >/dev/null 2>&1); then
    [ -n "$fallback" ] || { echo "setup: cannot fetch the source of $name" >&2; return 1; }
    echo "setup: newest $name source not available, taking $fallback"
    rm -rf "$work"; mkdir -p "$work"
    (cd "$work" && apt-get "${aptopts[@]}" source -qq "$name=$fallback" >/dev/null)
  fi
  local tree
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  mv "$tree" "$CACHE/$dir"
  rm -rf "$work"
  touch "$CACHE/$dir/.fetched"
}

fetch sqlite3 sqlite3-src
fetch zlib zlib-src 1:1.2.13.dfsg-1

# SQLite's amalgamation is generated from the source tree (needs tclsh).
AMALG="$CACHE/sqlite-amalgamation"
if [ ! -f "$AMALG/sqlite3.c" ]; then
  echo "setup: generating the SQLite amalgamation"
  rm -rf "$CACHE/sqlite-build"; mkdir -p "$CACHE/sqlite-build"
  (cd "$CACHE/sqlite-build" && "$CACHE/sqlite3-src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$AMALG"
  cp "$CACHE/sqlite-build/sqlite3.c" "$CACHE/sqlite-build/sqlite3.h" "$AMALG/"
  rm -rf "$CACHE/sqlite-build"
fi

echo "setup: ready (third-party sources in $CACHE)"
