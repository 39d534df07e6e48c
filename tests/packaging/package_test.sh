#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into an empty root
# and checks what a lab PC would get: the programs answer --version, the menu
# entry and the metainfo validate, and every file the menu entry names is there;
# and what a Debian maintainer asks: lintian finds nothing to warn of.
#   package_test.sh BUILD_FOLDER VERSION PROGRAM...
set -euo pipefail
build=$1 version=$2
shift 2
programs=("$@")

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

# The control fields, and Depends: the programs' libraries, and the Qt platform
# plugins the console loads at run time.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pump-console ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
packages=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6serialport6 libqt6network6 libqt6core6 libstdc++6 libc6; do
  grep -qxF "$package" <<<"$packages" || fail "Depends lacks $package"
done

root=$work/root
dpkg-deb -x "$deb" "$root"

# Only what belongs to the program lands, all of it under /usr.
[ "$(ls "$root")" = usr ] || fail "files outside /usr: $(ls "$root")"
installed=$(ls "$root/usr/bin")
[ "$installed" = "$(printf '%s\n' "${programs[@]}" | sort)" ] || fail "usr/bin holds: $installed"

# --version answers without a display, as on a machine reached over ssh.
for program in "${programs[@]}"; do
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

# The run history window's menu entry: valid, its program installed, the
# console's icon.
history_desktop=$root/usr/share/applications/pump-history.desktop
if [ -f "$history_desktop" ]; then
  desktop-file-validate "$history_desktop" || fail "desktop-file-validate pump-history.desktop"
  [ "$(sed -n 's/^Exec=//p' "$history_desktop")" = pump-history ] || fail "pump-history.desktop does not run pump-history"
  [ "$(sed -n 's/^Icon=//p' "$history_desktop")" = "$(sed -n 's/^Icon=//p' "$desktop")" ] || fail "pump-history.desktop has another icon"
else
  fail "no menu entry pump-history.desktop"
fi

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ]; then
  grep -q '<launchable type="desktop-id">pump-console.desktop</launchable>' "${metainfo[0]}" || fail "metainfo does not launch pump-console.desktop"
  provided=$(sed -n 's|^ *<binary>\(.*\)</binary>$|\1|p' "${metainfo[0]}" | sort)
  [ "$provided" = "$installed" ] || fail "metainfo provides $(tr '\n' ' ' <<<"$provided"), usr/bin holds $(tr '\n' ' ' <<<"$installed")"
  if command -v appstreamcli >/dev/null; then
    # Pedantic: even its hints (lines P:) count.
    validation=$(appstreamcli validate --pedantic --no-net "${metainfo[0]}" 2>&1) || fail "appstreamcli validate: $validation"
    ! grep -qE '^ *[EWIP]: ' <<<"$validation" || fail "appstreamcli validate --pedantic: $validation"
    grep -q '<release version="'"$version"'" date="' "${metainfo[0]}" || fail "metainfo has no release $version"
  else
    echo "appstreamcli not found: metainfo not validated"
  fi
else
  fail "no metainfo in usr/share/metainfo"
fi

for page in "${programs[@]}"; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "no man page $page.1.gz"
done
for page in pump-program pump-sequence; do
  gzip -t "$root/usr/share/man/man5/$page.5.gz" 2>/dev/null || fail "no man page $page.5.gz"
done
doc=$root/usr/share/doc/pump-console
[ -f "$doc/README.md" ] || fail "no README in usr/share/doc/pump-console"
head -n 1 "$doc/copyright" 2>/dev/null | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "no machine-readable copyright in usr/share/doc/pump-console"
# A native package's changelog is changelog.gz; its latest entry is this version.
{ gzip -dc "$doc/changelog.gz" 2>/dev/null || true; } | head -n 1 | grep -q "^pump-console ($version) " ||
  fail "changelog.gz does not begin with version $version"

# Errors and warnings fail, and so do the missing hardening and the compiler's
# .comment section, which lintian reports only as notes.
if command -v lintian >/dev/null; then
  status=0
  lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
  cat "$work/lintian.log"
  [ $status -eq 0 ] || fail "lintian: errors or warnings (exit status $status)"
  ! grep -E '^I: .*: (hardening-|binary-has-unneeded-section)' "$work/lintian.log" >/dev/null || fail "lintian: binaries not hardened"
else
  echo "lintian not found: the package not checked against Debian policy"
fi

[ $failures -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
echo "package checks passed"
