#!/bin/sh
# Makes a Wine prefix fit for the program once: Windows 10 (Qt 6 refuses
# older), and a CJK font where Windows keeps its fonts, registered as Windows
# registers them, so that the windows platform shows Chinese text; and the
# same font in a folder of its own, named .ttf, for Qt's offscreen platform,
# whose own font database reads only .ttf and .otf files (QT_QPA_FONTDIR).
# Nothing of it reaches the home folder: Wine's menu builder, which would
# turn every shortcut into a menu entry, a .desktop file and icons there, is
# off (so wherever Wine is started here), and the user's Desktop, Documents
# and the like, which Wine links to $HOME, are folders of the prefix.
# Usage: wine-prefix.sh PREFIX
set -eu
PREFIX=$1
READY="$PREFIX/.tarvin-ready-5"
[ -f "$READY" ] && exit 0
mkdir -p "$PREFIX"
# Several tests may start at once: one of them prepares, the others wait.
exec 9>"$PREFIX.lock"
flock 9
[ -f "$READY" ] && exit 0
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w
# The user's folders that Wine linked to $HOME (Desktop, Documents, Music,
# Pictures, Videos, Downloads, Templates) become folders of their own; Wine
# keeps a real folder as it is, also when it updates the prefix.
find "$PREFIX/drive_c" -type l | while IFS= read -r link; do
    rm "$link"
    mkdir "$link"
done
left=$(find "$PREFIX/drive_c" -type l)
[ -z "$left" ] || {
    echo "wine-prefix.sh: links out of the prefix remain: $left" >&2
    exit 1
}
wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
font=$(fc-match -f '%{file}' 'WenQuanYi Micro Hei:lang=zh-cn' 2>/dev/null || true)
if [ -n "$font" ] && [ -f "$font" ]; then
    cp "$font" "$PREFIX/drive_c/windows/Fonts/"
    # Named apart from the entry Wine makes for the same font from the
    # Linux side, which Wine rewrites (and so drops ours) as it starts.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v "$(fc-query -i 0 -f '%{family[0]}' "$font") in Windows (TrueType)" /d "$(basename "$font")" /f \
        >/dev/null 2>&1
    # The installer's pages ask for 宋体, as on a Chinese Windows.
    for face in 宋体 SimSun; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" \
            /d "$(fc-query -i 0 -f '%{family[0]}' "$font")" /f >/dev/null 2>&1
    done
    mkdir -p "$PREFIX/qt-fonts"
    cp "$font" "$PREFIX/qt-fonts/$(basename "${font%.*}").ttf"
fi
wineserver -w
touch "$READY"
