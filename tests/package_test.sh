#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks what it holds: exactly
# the programs, the manual page, the icon in every size, a desktop entry and
# metainfo that their validators accept, and the dependencies a fresh system
# needs to start the window.
# Usage: package_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1 id=$2 version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "package_test: $*" >&2; failed=1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$work/quarnel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no $(basename "$deb"); cpack made:" "$work"/*.deb; exit 1; }

sizes=(16 22 24 32 48 64 128 256)
expected=(
  usr/bin/quarnel
  usr/bin/quarnel-cli
  usr/lib/quarnel/quarnel-cli-verify.so
  usr/lib/quarnel/quarnel-cli-media.so
  usr/share/doc/quarnel/copyright
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/man/man1/quarnel-cli.1.gz
  usr/share/man/man1/quarnel.1.gz
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
)
for size in "${sizes[@]}"; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# Files only (directories end in /), without the leading ./
actual=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sed 's|^\./||' | sort)
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") >"$work/files.diff"; then
  fail "the package's files differ from those expected (< expected, > packaged):"
  cat "$work/files.diff" >&2
fi

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins 'fonts-wqy-microhei | fonts-noto-cjk'; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks '$needed': $depends"
done
# The container layer's library, whichever release's it is (libavformat59, ...).
[[ ", $depends," =~ ,\ libavformat[0-9]+[\ ,] ]] || fail "Depends lacks libavformat: $depends"


root=$work/root
dpkg-deb -x "$deb" "$root"
report=$(desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1) && [ -z "$report" ] ||
  fail "desktop-file-validate: $report"
# validate-tree also checks the metainfo against the desktop entry it launches.
report=$(appstreamcli validate-tree --no-net --strict "$root" 2>&1) ||
  fail "appstreamcli: $report"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo lists no release $version"

for size in "${sizes[@]}"; do
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 \
    "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
  [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is $width x $height"
done

for page in quarnel-cli quarnel; do
  title=$(echo "$page" | tr a-z A-Z)
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH $title \"\?1\"\? " ||
    fail "the manual page of $page has no section 1 title line"
done
# Every command in the synopsis, and every option described.
cli_page=$(zcat "$root/usr/share/man/man1/quarnel-cli.1.gz")
for command in info cut join; do
  grep -q "^\.SY \"quarnel-cli $command\"\$" <<<"$cli_page" || fail "the manual page's synopsis lacks $command"
done
for option in json full force 'allow\-mixed' help version; do
  grep -qF -- ".B \\-\\-$option" <<<"$cli_page" || fail "the manual page does not describe --$option"
done
grep -q '^Exec=quarnel %F$' "$root/usr/share/applications/$id.desktop" ||
  fail "the desktop entry does not pass the files it opens"
[ "$("$root/usr/bin/quarnel-cli" --version)" = "quarnel-cli $version" ] ||
  fail "the packaged quarnel-cli does not give its version"

exit $failed
