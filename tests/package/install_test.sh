#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build folder,
# its dependencies Debian's runtime packages only, unpacked into a scratch
# root (dpkg -x), and the unpacked program started under a virtual display,
# where it must show its main window with Qt's Russian translation loaded.
# Usage: install_test.sh BUILD_DIR. Exit 77 (skipped) without dpkg or Xvfb.
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in dpkg-deb dpkg-shlibdeps Xvfb xwininfo; do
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
