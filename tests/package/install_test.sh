#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build folder,
# its dependencies Debian's runtime packages only, unpacked into a scratch
# root (dpkg -x), and the unpacked program started under a virtual display,
# where it must show its main window with Qt's Russian translation loaded.
# Before that, what Debian expects of any package: the copyright file in the
# machine-readable format, the changelog, a man page for every program that
# renders without warnings, the bash completion of the headless program, a
# description that names the service tools.
# Usage: install_test.sh BUILD_DIR. Exit 77 (skipped) without dpkg, groff or Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog groff Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "install_test: $tool is missing, skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  set +e
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

# 1. The package, built apart from the build folder's own packages.
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/progrzk_*.deb)
[ -f "${debs[0]}" ] || fail "no .deb in $(ls "$work/out")"
deb=${debs[0]}
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# 2. Its dependencies: runtime packages, never a development or build package.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +| +$//g' | grep -v '^$')
if bad=$(echo "$names" | grep -E -- '-dev$|-dev-tools$|^(cmake|ninja-build|g\+\+|gcc|make|pkg-config|libgtest.*|libgmock.*)$'); then
  fail "build packages among the dependencies: $bad"
fi
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n; do
  echo "$names" | grep -qx "$needed" || fail "$needed is not a dependency"
done

# 3. Unpacked into a scratch root: the program, the simulator, the desktop
# entry with its icon.
root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/progrzk usr/bin/rzk-sim usr/share/applications/progrzk.desktop \
         usr/share/icons/hicolor/scalable/apps/progrzk.svg usr/share/icons/hicolor/48x48/apps/progrzk.png; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done
grep -qx 'Exec=progrzk' "$root/usr/share/applications/progrzk.desktop" || fail "the desktop entry starts no progrzk"
grep -qx 'Icon=progrzk' "$root/usr/share/applications/progrzk.desktop" || fail "the desktop entry has no icon"

# 3a. What Debian expects of any package.
doc="$root/usr/share/doc/progrzk"
version=$(dpkg-deb -f "$deb" Version)
# The copyright file, machine-readable: the format line, a Files paragraph
# with its holders, and the text of every licence it names.
copyright="$doc/copyright"
[ -f "$copyright" ] || fail "usr/share/doc/progrzk/copyright is not in the package"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
awk -v RS= '/(^|\n)Files: \*\n/ && /\nCopyright: .*ПрогРЗК developers/ && /\nLicense: /' "$copyright" | grep -q . ||
  fail "the copyright file has no Files: * paragraph with the holders and a licence"
for name in $(sed -n 's/^License: *//p' "$copyright" | sort -u); do
  awk -v RS= -v name="$name" '$0 ~ "(^|\n)License: " name "\n " { found = 1 } END { exit !found }' "$copyright" ||
    fail "the copyright file names the licence $name without its text"
done
# The changelog: gzip -9n (no name, no time: the same bytes from every build),
# an entry that Debian's parser takes, for the package's version.
gzipped_plainly() {
  local header
  header=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  [ "${header:0:6}" = 1f8b08 ] && [ $((0x${header:6:2} & 0x08)) -eq 0 ] && [ "${header:8:8}" = 00000000 ]
}
[ -f "$doc/changelog.gz" ] || fail "usr/share/doc/progrzk/changelog.gz is not in the package"
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz does not decompress"
gzipped_plainly "$doc/changelog.gz" || fail "changelog.gz keeps a name or a time (gzip -9n)"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>"$work/changelog.err") ||
  { cat "$work/changelog.err"; fail "the changelog does not parse"; }
[ ! -s "$work/changelog.err" ] || { cat "$work/changelog.err"; fail "the changelog parses with warnings"; }
[ "$logged" = "$version" ] || fail "the changelog is for $logged, the package is $version"
# A man page for every program, rendered without a warning; the pages of the
# source tree too (a tool's page is checked before its program is built).
render_clean() {  # file, or - for standard input
  groff -k -man -Tutf8 -ww -z "$1" 2>"$work/groff.err" && [ ! -s "$work/groff.err" ] ||
    { cat "$work/groff.err"; return 1; }
}
for program in "$root"/usr/bin/*; do
  page="$root/usr/share/man/man1/$(basename "$program").1.gz"
  [ -f "$page" ] || fail "$(basename "$program") has no man page"
  gzipped_plainly "$page" || fail "$(basename "$page") keeps a name or a time (gzip -9n)"
  gzip -dc "$page" | render_clean - || fail "$(basename "$page") does not render cleanly"
  gzip -dc "$page" | grep -A1 -x '\.SH NAME' | tail -n 1 | grep -q "^$(basename "$program" | sed 's/-/\\\\-/g') \\\\- " ||
    fail "$(basename "$page"): its NAME line does not name $(basename "$program")"
done
for template in "$source_dir"/packaging/man/*.1.in; do
  sed 's/@[A-Z_]*@/1/g' "$template" | render_clean - || fail "$(basename "$template") does not render cleanly"
done
# The description names every service tool the package holds.
description=$(dpkg-deb -f "$deb" Description)
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  [ "$name" = progrzk ] || echo "$description" | grep -qw -- "$name" || fail "the description does not name $name"
done
# The headless program's bash completion: in the package with the program,
# checked from the source tree until then. It completes the commands, the
# serial ports, and exactly the settings groups of the settings file.
completion="$root/usr/share/bash-completion/completions/progrzk-cli"
if [ -e "$root/usr/bin/progrzk-cli" ]; then
  [ -f "$completion" ] || fail "progrzk-cli has no bash completion"
else
  completion="$source_dir/packaging/bash-completion/progrzk-cli"
fi
# The groups as the program itself names them (its help's "Группы:" line).
groups=$("$build/progrzk-cli" --help | sed -n 's/^Группы: \(.*\)\.$/\1/p' | tr -d ',' | xargs -n 1 | sort | xargs)
[ -n "$groups" ] || fail "progrzk-cli --help names no settings groups"
complete_words() {  # the words of a command line, the last one being completed
  bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _progrzk_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | xargs
}
[ "$(complete_words progrzk-cli '')" = "--help apply compare ports read register" ] ||
  fail "completion of the command: $(complete_words progrzk-cli '')"
[ "$(complete_words progrzk-cli apply --groups '')" = "$groups" ] ||
  fail "completion of --groups: $(complete_words progrzk-cli apply --groups '') (the file's groups: $groups)"
[ "$(complete_words progrzk-cli apply --groups mode,ph)" = "mode,phones" ] || fail "completion of a --groups list"
[ "$(complete_words progrzk-cli apply --set ftp.ho)" = "ftp.host=" ] || fail "completion of a --set field"
ports=$(complete_words progrzk-cli read --port '')
for port in $ports; do
  [[ $port == /dev/tty* ]] || fail "completion of --port offers $port"
done
[[ " $ports " != *" /dev/tty1 "* ]] || fail "completion of --port offers the virtual consoles"

# The headless program links Qt Core and nothing of Gui or Widgets.
if [ -e "$root/usr/bin/progrzk-cli" ]; then
  ! ldd "$root/usr/bin/progrzk-cli" | grep -qE 'libQt6(Gui|Widgets)' || fail "progrzk-cli links Qt Gui or Widgets"
fi

# Every library the program links is found, and each comes from a package
# the .deb depends on.
program="$root/usr/bin/progrzk"
if ldd "$program" | grep -q 'not found'; then ldd "$program"; fail "libraries not found"; fi
for lib in $(objdump -p "$program" | awk '/NEEDED/ {print $2}'); do
  case "$lib" in ld-linux*) continue ;; esac  # the loader, part of libc6
  path=$(ldd "$program" | awk -v l="$lib" '$1 == l {print $3}')
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1) ||
    owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1) || true
  [ -n "$owner" ] || fail "no package owns $path ($lib)"
  echo "$names" | grep -qx "$owner" || fail "$lib comes from $owner, which is not a dependency"
done

# 4. The installed program on a virtual display: its main window appears.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  sleep 0.1
done
display=":$(head -n 1 "$work/display")"
[ "$display" != ":" ] || fail "Xvfb named no display"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work" LC_ALL=C.UTF-8 \
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!
shown=""
for _ in $(seq 150); do
  kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log"; fail "the program ended on its own"; }
  shown=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -F '"ПрогРЗК 1.14": ("progrzk"' || true)
  [ -n "$shown" ] && break
  sleep 0.1
done
[ -n "$shown" ] || { cat "$work/program.log"; fail "no main window appeared"; }
window=$(echo "$shown" | awk '{print $1}' | head -n 1)
DISPLAY="$display" xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the main window is not shown"
echo "main window: $(echo "$shown" | head -n 1 | sed -E 's/^ +//')"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
if grep -q 'qtbase_ru' "$work/program.log"; then cat "$work/program.log"; fail "the Russian translation was not found"; fi
echo "install_test: passed"
