#!/usr/bin/env bash
# Makes dist/Varnokel-<version>-win64.zip from a finished build: exactly the files the
# build lists in <build>/package/files.txt (one "name-in-package<TAB>built-file" a
# line, version first). Fails, naming them, when a file the package needs is not part
# of the build or not built yet.
#   scripts/package.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
list="$build/package/files.txt"
if [ ! -f "$list" ]; then
  echo "package: $list is missing; build first: cmake --preset mingw && cmake --build --preset mingw" >&2
  exit 1
fi

version=$(awk -F'\t' '$1 == "version" { print $2 }' "$list")
[ -n "$version" ] || { echo "package: no version in $list" >&2; exit 1; }
names=$(awk -F'\t' '$1 != "version" { print $1 }' "$list")

# What a Windows user needs; each must be listed by the build and built.
problems=()
for needed in Varnokel.exe VarnokelSchedule.exe VarnokelInstaller.exe core.dll help.chm data/database.db; do
  grep -qxF "$needed" <<<"$names" || problems+=("$needed is not part of the build")
done
grep -q '\.lng$' <<<"$names" || problems+=("no language file (*.lng) is part of the build")
while IFS=$'\t' read -r name file; do
  [ "$name" = version ] && continue
  [ -f "$file" ] || problems+=("$name is not built ($file)")
done <"$list"
if [ ${#problems[@]} -gt 0 ]; then
  echo "package: cannot make the package:" >&2
  printf '  %s\n' "${problems[@]}" >&2
  exit 1
fi

package="Varnokel-$version-win64"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
while IFS=$'\t' read -r name file; do
  [ "$name" = version ] && continue
  mkdir -p "$stage/$package/$(dirname "$name")"
  cp "$file" "$stage/$package/$name"
done <"$list"
# Read on Windows: CR LF line ends.
sed 's/$/\r/' >"$stage/$package/README.txt" <<EOT
Varnokel $version for 64-bit Windows (it does not run on 32-bit Windows)

Keep the files of this folder together in one folder, for example below Program Files.
Varnokel.exe is the scanner. VarnokelInstaller.exe (run it as administrator) registers and
starts the scheduler service VarnokelSchedule.exe; "VarnokelInstaller.exe /uninstall" removes it.
Varnokel keeps its settings, signature database and backups in the shared data folder, Varnokel
in the common Documents folder (C:\\Users\\Public\\Documents\\Varnokel\\). Each start of Varnokel.exe copies
the files of data\\ beside it (data\\database.db is the sample signature database, descs_1033.ini the
threat descriptions) into that folder when it lacks them, and keeps those it has, such as an
updated database. Without a signature database Varnokel.exe says so and scans nothing.
EOT

mkdir -p dist
rm -f "dist/$package.zip"
(cd "$stage" && zip -q -r -X "$OLDPWD/dist/$package.zip" "$package")
echo "dist/$package.zip"
