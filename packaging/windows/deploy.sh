#!/bin/sh
# Puts beside a Windows executable everything it needs to run on a machine
# without Qt or MinGW: the DLLs it loads (found by reading each file's import
# table, again for every DLL added), the Qt plugins a Widgets program loads
# at run time, and Qt's Chinese translation for its own dialogs.
# Usage: deploy.sh QT_PREFIX TRANSLATIONS_DIR DEST FILE.exe...
set -eu
QT=$1 QM_DIR=$2 DEST=$3
shift 3
OBJDUMP=${OBJDUMP:-x86_64-w64-mingw32-objdump}
GCC_DIR=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
SEARCH="$QT/bin $GCC_DIR /usr/x86_64-w64-mingw32/lib"
mkdir -p "$DEST"
SEEN=" "

find_dll() {
    for d in $SEARCH; do
        [ -f "$d/$1" ] && { echo "$d/$1"; return 0; }
    done
    return 1
}

# Adds what FILE imports, and what that imports; a DLL found nowhere here is
# one of Windows' own.
collect() {
    for dll in $("$OBJDUMP" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        key=$(printf '%s' "$dll" | tr 'A-Z' 'a-z')
        case "$SEEN" in *" $key "*) continue ;; esac
        SEEN="$SEEN$key "
        if path=$(find_dll "$dll"); then
            cp "$path" "$DEST/"
            collect "$path"
        fi
    done
}

for exe in "$@"; do
    cp "$exe" "$DEST/"
    collect "$exe"
done
mkdir -p "$DEST/platforms" "$DEST/styles" "$DEST/imageformats" "$DEST/translations"
cp "$QT/plugins/platforms/qwindows.dll" "$QT/plugins/platforms/qoffscreen.dll" "$DEST/platforms/"
cp "$QT"/plugins/styles/*.dll "$DEST/styles/"
cp "$QT"/plugins/imageformats/*.dll "$DEST/imageformats/"
for p in "$DEST"/platforms/*.dll "$DEST"/styles/*.dll "$DEST"/imageformats/*.dll; do
    collect "$p"
done
cp "$QM_DIR/qtbase_zh_CN.qm" "$DEST/translations/"
# The MinGW runtime comes with its debugging symbols, three times its size.
find "$DEST" -iname '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
