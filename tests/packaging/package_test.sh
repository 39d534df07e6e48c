#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into an empty root
# and checks what a lab PC would get: the programs answer --version, the menu
# entry and the metainfo validate, and every file the menu entry names is there.
#   package_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1 version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"
[ "$(basename "$deb")" = "pump-console_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected file name $(basename "$deb")"

# The control fields, and Depends computed from the programs' libraries.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pump-console ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
packages=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in libqt6widgets6 libqt6gui6 libqt6serialport6 libqt6network6 libqt6core6 libstdc++6 libc6; do
  grep -qxF "$package" <<<"$packages" || fail "Depends lacks $package"
done

root=$work/root
dpkg-deb -x "$deb" "$root"

# Only what belongs to the program lands, all of it under /usr.
[ "$(ls "$root")" = usr ] || fail "files outside /usr: $(ls "$root")"
[ "$(ls "$root/usr/bin" | tr '\n' ' ')" = "pump-console pump-history pump-run pump-simulator " ] || fail "usr/bin holds: $(ls "$root/usr/bin")"

# --version answers without a display, as on a machine reached over ssh.
for program in pump-console pump-history pump-run pump-simulator; do
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version 2>&1) || fail "$program --version failed: $output"
  [ "$output" = "$program $version" ] || fail "$program --version printed: $output"
done

desktop=$root/usr/share/applications/pump-console.desktop
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  entry() { sed -n "s/^$1=//p" "$desktop"; }
  [ -x "$root/usr/bin/$(entry Exec | cut -d' ' -f1)" ] || fail "Exec names no installed program: $(entry Exec)"
  icon=$(entry Icon)
  hicolor=$root/usr/share/icons/hicolor
  svg=$hicolor/scalable/apps/$icon.svg
  [ -f "$svg" ] || fail "no scalable icon $icon.svg"
  # Desktop menus and docks load icons with gdk-pixbuf, which tells an SVG by
  # its first bytes.
  if command -v gdk-pixbuf-thumbnailer >/dev/null; then
    gdk-pixbuf-thumbnailer -s 48 "$svg" "$work/thumbnail.png" || fail "gdk-pixbuf cannot load $icon.svg"
  else
    echo "gdk-pixbuf-thumbnailer not found: the SVG icon's loading not checked"
  fi
  for size in 16 22 24 32 48 64 128 256; do
    png=$hicolor/${size}x$size/apps/$icon.png
    if [ -f "$png" ]; then
      file "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not a $size px PNG: $(file -b "$png")"
    else
      fail "no $size px icon $icon.png"
    fi
  done
else
  fail "no menu entry pump-console.desktop"
fi

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ]; then
  grep -q '<launchable type="desktop-id">pump-console.desktop</launchable>' "${metainfo[0]}" || fail "metainfo does not launch pump-console.desktop"
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"
  else
    echo "appstreamcli not found: metainfo not validated"
  fi
else
  fail "no metainfo in usr/share/metainfo"
fi

for page in pump-console pump-history pump-run pump-simulator; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "no man page $page.1.gz"
done
[ -f "$root/usr/share/doc/pump-console/README.md" ] || fail "no README in usr/share/doc/pump-console"

[ $failures -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
echo "package checks passed"
