#!/bin/sh
# Builds what Windows users get from a cross-built tarvin.exe: the program
# folder (the executable, its DLLs and plugins, Qt's Chinese translation, the
# default background, the user guide and the sample bank), a portable zip of
# that folder, and an installer made with NSIS.
# Usage: package.sh QT_PREFIX QM_DIR BUILD_DIR VERSION OUT_DIR
#   BUILD_DIR  the Windows build: bin/ holds tarvin.exe and the files beside
#              it, src/tarvin.ico the icon
# Leaves OUT_DIR/tarvin-VERSION (the folder), tarvin-VERSION-portable.zip and
# tarvin-VERSION-setup.exe.
set -eu
QT=$(realpath "$1") QM_DIR=$2 BUILD=$(realpath "$3") VERSION=$4 OUT=$(realpath -m "$5")
RUN_DIR=$BUILD/bin
HERE=$(cd "$(dirname "$0")" && pwd)
NAME=tarvin-$VERSION
BUNDLE=$OUT/$NAME

rm -rf "$BUNDLE" "$OUT/$NAME-portable.zip" "$OUT/$NAME-setup.exe" "$OUT/nsis"
mkdir -p "$OUT/nsis"
"$HERE/deploy.sh" "$QT" "$QM_DIR" "$BUNDLE" "$RUN_DIR/tarvin.exe"
x86_64-w64-mingw32-strip --strip-unneeded "$BUNDLE/tarvin.exe"
# The offscreen platform serves the tests only.
rm -f "$BUNDLE/platforms/qoffscreen.dll"
cp "$RUN_DIR/main.jpg" "$RUN_DIR/guide.html" "$BUNDLE/"
cp -r "$RUN_DIR/示例题库" "$BUNDLE/"

# The portable zip: names in UTF-8 (flagged as such), one folder at the top.
(cd "$OUT" && cmake -E tar cf "$NAME-portable.zip" --format=zip "$NAME")

# The installer's file lists, made from the folder: it installs these and
# its uninstaller removes these, and nothing else, so a bank a teacher put
# beside the program survives.
win() { printf '%s' "$1" | sed 's#/#\\#g'; }
(
    cd "$BUNDLE"
    printf 'SetOutPath "$INSTDIR"\n'
    find . -maxdepth 1 -type f | sed 's#^\./##' | sort | while read -r f; do
        printf 'File "%s"\n' "$BUNDLE/$f"
    done
    find . -mindepth 1 -type d | sed 's#^\./##' | sort | while read -r d; do
        printf 'SetOutPath "$INSTDIR\\%s"\n' "$(win "$d")"
        find "$d" -maxdepth 1 -type f | sort | while read -r f; do
            printf 'File "%s"\n' "$BUNDLE/$f"
        done
    done
    printf 'SetOutPath "$INSTDIR"\n'
) > "$OUT/nsis/install-files.nsh"
(
    cd "$BUNDLE"
    find . -type f | sed 's#^\./##' | sort | while read -r f; do
        printf 'Delete "$INSTDIR\\%s"\n' "$(win "$f")"
    done
    find . -mindepth 1 -type d | sed 's#^\./##' | sort -r | while read -r d; do
        printf 'RMDir "$INSTDIR\\%s"\n' "$(win "$d")"
    done
) > "$OUT/nsis/uninstall-files.nsh"
SIZE_KB=$(du -sk "$BUNDLE" | cut -f1)

makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$VERSION" -DSIZE_KB="$SIZE_KB" -DLISTS="$OUT/nsis" -DICON="$BUILD/src/tarvin.ico" \
    -DOUTFILE="$OUT/$NAME-setup.exe" "$HERE/tarvin.nsi"
echo "$BUNDLE"
echo "$OUT/$NAME-portable.zip"
echo "$OUT/$NAME-setup.exe"
