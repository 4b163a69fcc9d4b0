#!/bin/sh
# A 题库包 carried between systems: the Windows program under Wine exports
# two subjects of a bank with a Chinese name into a package, the Linux
# program imports it into a bank of its own, and a package the Linux
# program writes goes back into a fresh bank under Wine. Each way the
# subjects, the labels and the bytes of every picture (JPEG, PNG, BMP)
# arrive as they left, used marks stay home, a second import adds nothing
# (exit code 1), and the exit codes come through Wine.
#   package.sh <tarvin-VERSION-portable.zip> <VERSION> <the Linux build's tarvin>
set -u
ZIP=$(realpath "$1")
VERSION=$2
LINUX_TARVIN=$3
HERE=$(cd "$(dirname "$0")" && pwd)
ASSETS="$HERE/../../assets"
. "$HERE/common.sh"
[ -x "$LINUX_TARVIN" ] || {
    echo "SKIP: no Linux build of the program at $LINUX_TARVIN (TARVIN_LINUX_PROGRAM)"
    exit "$SKIP"
}

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x

(cd "$SCRATCH" && cmake -E tar xf "$ZIP") || fail "cannot unpack $ZIP"
APP="$SCRATCH/tarvin-$VERSION"

# Runs a program with its arguments, its output in $SCRATCH/out.log (a file:
# Wine's background programs may keep a pipe open), and sets CODE.
run() {
    "$@" >"$SCRATCH/out.log" 2>&1
    CODE=$?
    tr -d '\r' <"$SCRATCH/out.log" >"$SCRATCH/out.txt"
}
on_windows() {
    run wine "$APP/tarvin.exe" "$@"
}
# The Linux program, with a home folder of its own: the test's home is
# Wine's and must stay empty.
on_linux() {
    mkdir -p "$SCRATCH/linux-home"
    run env HOME="$SCRATCH/linux-home" "$LINUX_TARVIN" "$@"
}
expect() {
    [ "$CODE" = "$1" ] || fail "$2 exited with $CODE, not $1: $(cat "$SCRATCH/out.txt")"
}
# The questions of a bank as subject|label|number|used, in order.
questions() {
    sqlite3 "$1/tiku.mdb" "select kemu, tihao, tihaoid, keyong from tiku order by ID"
}
# The picture file of the question labelled $2 in the bank of $1.
picture_of() {
    path=$(sqlite3 "$1/tiku.mdb" "select lujing from tiku where tihao = '$2'" | tr '\\' /)
    case "$path" in
    /*) echo "$path" ;;
    *) echo "$1/$path" ;;
    esac
}

# A bank made by the Windows program: a first run on an empty folder makes
# it, and has nothing to export.
WDATA="$SCRATCH/Windows 题库"
mkdir -p "$SCRATCH/交换"
on_windows --data-dir "$(winepath -w "$WDATA")" --export-bank "$(winepath -w "$SCRATCH/交换/空.tkb")"
expect 1 "exporting an empty bank under Wine"
[ -s "$WDATA/tiku.mdb" ] || fail "no bank was made in $WDATA: $(cat "$SCRATCH/out.txt")"
[ -e "$SCRATCH/交换/空.tkb" ] && fail "a package was written for an empty bank"

# Pictures of the three kinds, filed as the Windows program stores them.
mkdir -p "$WDATA/数学" "$WDATA/英语" || fail "cannot make the picture folders"
cp "$ASSETS/示例题库/示例01.jpg" "$WDATA/数学/数学01.jpg" || fail "no sample picture"
cp "$ASSETS/icon.png" "$WDATA/数学/函数 02.png" || fail "no icon"
# Two by two pixels, 24 bits, rows padded to four bytes.
printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000\002\000\000\000\002\000\000\000\001\000\030\000\000\000\000\000\020\000\000\000\023\013\000\000\023\013\000\000\000\000\000\000\000\000\000\000' \
    >"$WDATA/英语/英语01.bmp"
printf '\000\000\377\000\377\000\000\000\377\000\000\377\377\377\000\000' >>"$WDATA/英语/英语01.bmp"
sqlite3 "$WDATA/tiku.mdb" "insert into kemu (name) values ('数学'), ('英语'), ('物理');
    insert into tiku (kemu, tihao, tihaoid, lujing, keyong, usetime) values
        ('数学', '数学01', '01', '数学\\数学01.jpg', 1, '2026-03-02 08:10:00'),
        ('数学', '函数 02', '02', '数学\\函数 02.png', 0, NULL),
        ('英语', '英语01', '01', '英语\\英语01.bmp', 0, NULL);" || fail "cannot add questions"

# Windows to Linux: the subjects named, in Chinese, through Wine's arguments.
PACKAGE="$SCRATCH/交换/数学 英语.tkb"
on_windows --data-dir "$(winepath -w "$WDATA")" --export-bank "$(winepath -w "$PACKAGE")" 数学 英语
expect 0 "--export-bank under Wine"
header=$(sqlite3 "$PACKAGE" "pragma application_id; pragma user_version" 2>&1 | tr '\n' ' ')
[ "$header" = "$(printf "%d 1 " 0x544B4250)" ] ||
    fail "the package has not the format's header: $header; $(ls "$SCRATCH/交换"); $(cat "$SCRATCH/out.txt")"
LDATA="$SCRATCH/Linux 题库"
on_linux --data-dir "$LDATA" --import-bank "$PACKAGE"
expect 0 "--import-bank on Linux"
[ "$(sqlite3 "$LDATA/tiku.mdb" "select name from kemu order by ID")" = "$(printf '数学\n英语')" ] ||
    fail "the subjects did not arrive: $(cat "$SCRATCH/out.txt")"
[ "$(questions "$LDATA")" = "$(printf '数学|数学01|01|0\n数学|函数 02|02|0\n英语|英语01|01|0')" ] ||
    fail "the questions did not arrive as they left: $(questions "$LDATA")"
for label in 数学01 "函数 02" 英语01; do
    cmp -s "$(picture_of "$WDATA" "$label")" "$(picture_of "$LDATA" "$label")" ||
        fail "the picture of $label did not arrive byte for byte: $(picture_of "$LDATA" "$label")"
done
on_linux --data-dir "$LDATA" --import-bank "$PACKAGE"
expect 1 "a second --import-bank on Linux"
[ "$(sqlite3 "$LDATA/tiku.mdb" "select count(*) from tiku")" = 3 ] || fail "a second import added questions"

# Linux to Windows, into a fresh bank.
BACK="$SCRATCH/交换/英语 回来.tkb"
on_linux --data-dir "$LDATA" --export-bank "$BACK" 英语
expect 0 "--export-bank on Linux"
WNEW="$SCRATCH/新的 Windows 题库"
on_windows --data-dir "$(winepath -w "$WNEW")" --import-bank "$(winepath -w "$BACK")"
expect 0 "--import-bank under Wine"
[ "$(questions "$WNEW")" = "英语|英语01|01|0" ] || fail "the question did not arrive under Wine: $(questions "$WNEW")"
cmp -s "$(picture_of "$WDATA" 英语01)" "$(picture_of "$WNEW" 英语01)" ||
    fail "the picture did not arrive byte for byte under Wine"
on_windows --data-dir "$(winepath -w "$WNEW")" --import-bank "$(winepath -w "$BACK")"
expect 1 "a second --import-bank under Wine"

home_left_alone
echo "PASS: a 题库包 goes from Windows to Linux and back, subjects, labels and pictures byte for byte"
