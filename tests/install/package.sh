#!/bin/sh
# The Debian package as a user gets it: built by cpack from the build tree,
# passed by the validators Debian uses, unpacked, and started as an ordinary
# user with an empty home on a private X server.
#   package.sh <build dir> <project version>
set -u
BUILD=$1
VERSION=$2
. "$(dirname "$0")/common.sh"

need cpack file dpkg-deb dpkg-shlibdeps dpkg-checkbuilddeps lintian desktop-file-validate appstreamcli Xvfb xdotool timeout
# What a desktop reads file types with: GNOME and Xfce through GLib (gio),
# others through xdg-utils' generic way (mimetype).
need update-mime-database update-desktop-database xdg-mime gio mimetype sqlite3
ME=$(id -u)
if [ "$ME" -eq 0 ]; then
    # The program must not need root, nor write where only root may.
    need setpriv
    id nobody >/dev/null 2>&1 || fail "no user nobody to run the program as"
    AS_USER="$(command -v setpriv) --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups"
    make_scratch /tmp
else
    make_scratch "${TMPDIR:-/tmp}"
fi
chmod 755 "$SCRATCH"

# cpack first brings the build tree up to date (its Makefile's preinstall).
cpack --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/deb" >"$SCRATCH/cpack.log" 2>&1 || {
    cat "$SCRATCH/cpack.log" >&2
    fail "cpack failed"
}
DEB=$(ls "$SCRATCH"/deb/tarvin_"$VERSION"_*.deb 2>/dev/null)
[ -f "$DEB" ] || fail "no tarvin_${VERSION}_<arch>.deb in $SCRATCH/deb"
echo "built $(basename "$DEB")"

ROOT="$SCRATCH/root"
dpkg-deb -x "$DEB" "$ROOT" || fail "dpkg-deb cannot unpack the package"

# What the package depends on is met here, where it is run below: a package
# name misspelt, or gone from Debian, would leave a user's apt stuck.
printf 'Source: tarvin\n\nPackage: tarvin\nArchitecture: any\n' >"$SCRATCH/control"
depends=$(dpkg-deb -f "$DEB" Depends)
dpkg-checkbuilddeps -d "$depends" "$SCRATCH/control" || fail "the package's dependencies are not met here: $depends"

# The validators: desktop-file-validate and appstreamcli fail on any finding,
# hints included; lintian on errors and warnings, and shows its notes (what
# remains is overridden, with the reason, in the package's lintian overrides).
out=$(desktop-file-validate "$ROOT"/usr/share/applications/org.tarvin.tarvin.desktop 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net --strict --pedantic --explain "$ROOT"/usr/share/metainfo/org.tarvin.tarvin.metainfo.xml ||
    fail "appstreamcli found problems in the metainfo"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$DEB" || fail "lintian found errors or warnings"

# 题库包 files as a desktop sees them once the package's file type and menu
# entry are in place (here in a data folder of the test's own, as they would
# be in ~/.local/share): a package is known by its name and, saved without
# it (as a chat program may), by its header; a plain SQLite file and a
# bank's backup are not packages. The menu entry is what opens one.
MIME_XML="$ROOT/usr/share/mime/packages/org.tarvin.tarvin.xml"
[ -f "$MIME_XML" ] || fail "the package installs no file type for .tkb files"
[ -f "$ROOT/usr/share/icons/hicolor/48x48/mimetypes/application-x-tarvin-bank.png" ] ||
    fail "the package installs no icon for .tkb files"
DESKTOP_HOME="$SCRATCH/desktop"
mkdir -p "$DESKTOP_HOME/data/mime/packages" "$DESKTOP_HOME/data/applications" "$DESKTOP_HOME/files" ||
    fail "cannot make the desktop's folders"
cp "$MIME_XML" "$DESKTOP_HOME/data/mime/packages/" &&
    cp "$ROOT"/usr/share/applications/org.tarvin.tarvin.desktop "$DESKTOP_HOME/data/applications/" ||
    fail "cannot copy the file type and the menu entry"
on_desktop() {
    desktop=$1
    shift
    env -i HOME="$DESKTOP_HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_DATA_HOME="$DESKTOP_HOME/data" \
        XDG_CONFIG_HOME="$DESKTOP_HOME/config" XDG_CACHE_HOME="$DESKTOP_HOME/cache" XDG_CURRENT_DESKTOP="$desktop" "$@"
}
on_desktop X-Generic update-mime-database "$DESKTOP_HOME/data/mime" || fail "update-mime-database refused the file type"
on_desktop X-Generic update-desktop-database "$DESKTOP_HOME/data/applications" ||
    fail "update-desktop-database refused the menu entry"
FILES="$DESKTOP_HOME/files"
tables="create table subject (id integer primary key, name text not null);"
sqlite3 "$FILES/物理.tkb" "pragma application_id = 0x544B4250; pragma user_version = 1; $tables" &&
    cp "$FILES/物理.tkb" "$FILES/物理" &&
    sqlite3 "$FILES/tiku-20240305-140709" "pragma application_id = 0x5456424B; $tables" &&
    sqlite3 "$FILES/plain" "$tables" || fail "cannot write the sample files"
while read -r name type; do
    for desktop in GNOME X-Generic; do
        got=$(on_desktop "$desktop" xdg-mime query filetype "$FILES/$name" 2>&1)
        [ "$got" = "$type" ] || fail "on $desktop, $name is taken for $got, not $type"
    done
done <<EOF
物理.tkb application/x-tarvin-bank
物理 application/x-tarvin-bank
tiku-20240305-140709 application/vnd.sqlite3
plain application/vnd.sqlite3
EOF
opener=$(on_desktop X-Generic xdg-mime query default application/x-tarvin-bank 2>&1)
[ "$opener" = org.tarvin.tarvin.desktop ] || fail ".tkb files open with \"$opener\", not the program's menu entry"

# The program's own files, for the check that it writes nothing beside them.
LISTING="$SCRATCH/listing"
find "$ROOT" | LC_ALL=C sort >"$LISTING.before"
touch "$SCRATCH/unpacked"

make_user_folders
[ "$ME" -eq 0 ] && chown nobody:"$(id -gn nobody)" "$USER_HOME" "$RUNTIME" "$USER_TMP"
cd "$SCRATCH" || fail "cannot enter $SCRATCH"
PROGRAM="$ROOT/usr/bin/tarvin"
DATA="$USER_HOME/.local/share/tarvin"

# Without a display: the version, and the usage naming the data folder.
version=$(as_user 60 --version) || fail "--version failed"
[ "$(printf "%s\n" "$version" | head -n 1)" = "tarvin $VERSION" ] || fail "--version printed: $version"
help=$(as_user 60 --help) || fail "--help failed"
[ "$(printf "%s\n" "$help" | data_folder_line)" = "数据文件夹：$DATA" ] || fail "--help does not name $DATA: $help"
EXTRA_ENV="XDG_DATA_HOME=$SCRATCH/xdg"
help=$(as_user 60 --help) || fail "--help failed"
[ "$(printf "%s\n" "$help" | data_folder_line)" = "数据文件夹：$SCRATCH/xdg/tarvin" ] ||
    fail "--help does not follow XDG_DATA_HOME: $help"
EXTRA_ENV=""

# The first start sets up the user's data folder.
start_x
SHOW_ON=$DISPLAY
as_user bg >"$SCRATCH/first.log" 2>&1 &
FIRST=$!
STARTED="$FIRST"
wait_window "$FIRST" "$SCRATCH/first.log"
data_ready() {
    [ -s "$DATA/tiku.mdb" ] && [ -s "$DATA/main.jpg" ] && [ -s "$DATA/示例题库/示例01.jpg" ]
}
within 30 data_ready || fail "the data folder lacks tiku.mdb, main.jpg or 示例题库/示例01.jpg: $(ls -R "$DATA" 2>&1)"

# Docks and task bars match the window to the desktop entry by its class.
class=$(sed -n 's/^StartupWMClass=//p' "$ROOT"/usr/share/applications/org.tarvin.tarvin.desktop)
window=$(xdotool search --onlyvisible --name '^vurozo$' 2>/dev/null | head -n 1)
xdotool search --onlyvisible --class "^$class\$" 2>/dev/null | grep -qx "$window" ||
    fail "the main window's class is not $class, which the desktop entry names"

# A second start hands over to the running one and leaves.
as_user 60 >"$SCRATCH/second.log" 2>&1
status=$?
[ "$status" -eq 124 ] && fail "a second start was still running after 60 s"
[ "$status" -eq 0 ] || fail "a second start exited with $status: $(cat "$SCRATCH/second.log")"
alive "$FIRST" || fail "the first copy ended when a second one started: $(cat "$SCRATCH/first.log")"
window_shown || fail "the first copy's window went away when a second one started"

find "$ROOT" | LC_ALL=C sort >"$LISTING.after"
diff "$LISTING.before" "$LISTING.after" >&2 || fail "files appeared or went away among the installed ones"
changed=$(find "$ROOT" -newer "$SCRATCH/unpacked")
[ -z "$changed" ] || fail "installed files were changed: $changed"

echo "PASS: the package installs, validates and starts as a user"
