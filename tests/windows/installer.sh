#!/bin/sh
# The installer under Wine, in a fresh prefix, silently (/S) as school IT
# runs it: for the current user it installs under %LOCALAPPDATA%\Programs
# with a Start-menu entry, a desktop shortcut and an uninstall entry; the
# installed program keeps its bank in AppData; a second start hands over to
# the first and exits; the uninstaller removes the program, its shortcuts and
# its entry and leaves the bank. Installed with /DATADIR on another drive (a
# PC whose C: is restored at every start), the program keeps its bank there,
# an install over it keeps that choice, and the uninstaller leaves the bank.
# Then the same for all users (Wine's user is an administrator), under
# Program Files. Both register tarvin:// links to the installed program,
# which draws from them (through `start` for the machine's links), and the
# 题库包 file type (.tkb), which opens the program with the file; the
# floating button's Startup shortcut comes only with /FLOAT, stays when
# installed again, and goes with the uninstaller, as do the links and the
# file type (but not an extension another program has taken since). A link
# that a quote splits into more words is refused.
#   installer.sh <tarvin-VERSION-setup.exe>
set -u
SETUP=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"

make_scratch "${TMPDIR:-/tmp}"
new_prefix
start_x
UNINST_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvin'
SCHEME_KEY='Software\Classes\tarvin'
PACKAGE_EXT_KEY='Software\Classes\.tkb'
PACKAGE_KEY='Software\Classes\Tarvin.BankPackage'

# Runs the uninstaller silently and waits for it: NSIS runs it from a copy
# in the temporary folder and returns at once.
uninstall() {
    wine "$1/uninstall.exe" /S || fail "the uninstaller failed"
    within 60 test ! -e "$1/tarvin.exe" || fail "the uninstaller left tarvin.exe"
    wineserver -w
}

has_key() {
    wine reg query "$1\\$UNINST_KEY" /v DisplayName >/dev/null 2>&1
}

# The default value of the key $2 in $1 (HKCU or HKLM), if any. Read from an
# export, UTF-16, as `reg query` prints the program's folder in the console's
# code page; the export's first section is the key's own.
default_value() {
    rm -f "$SCRATCH/key.reg"
    wine reg export "$1\\$2" "$(winepath -w "$SCRATCH/key.reg")" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$SCRATCH/key.reg" | tr -d '\r' | awk '/^\[/ { n++ } n == 1' |
        sed -n 's/^@="\(.*\)"$/\1/p' | sed 's/\\"/"/g; s/\\\\/\\/g'
}

# The command that tarvin: links run, registered in $1 (HKCU or HKLM).
link_command() {
    default_value "$1" "$SCHEME_KEY\\shell\\open\\command"
}

# Whether tarvin: links in $1 run the program at $2 (a Unix path). Asked
# again for a while: under load a `reg export` or `winepath` in a busy prefix
# now and then comes back empty.
links_run() {
    expected="\"$(winepath -w "$2" 2>/dev/null)\" \"%1\""
    [ "$expected" != '"" "%1"' ] && [ "$(link_command "$1")" = "$expected" ]
}

# The 题库包 file type as registered in $1: the extension's type, its
# description, icon and command, separated by "|" ("|||" when none).
package_type() {
    printf '%s|%s|%s|%s' "$(default_value "$1" "$PACKAGE_EXT_KEY")" "$(default_value "$1" "$PACKAGE_KEY")" \
        "$(default_value "$1" "$PACKAGE_KEY\\DefaultIcon")" "$(default_value "$1" "$PACKAGE_KEY\\shell\\open\\command")"
}

# Whether .tkb files in $1 open with the program at $2 (a Unix path), with
# its icon. Asked again for a while, as links_run is.
package_type_runs() {
    exe=$(winepath -w "$2" 2>/dev/null)
    [ -n "$exe" ] && [ "$(package_type "$1")" = "Tarvin.BankPackage|课堂抽题题库包|\"$exe\",0|\"$exe\" \"%1\"" ]
}

# The floating button's shortcut in the Startup folder under $1, if any.
float_link() {
    find "$1" -iname 课堂抽题悬浮按钮.lnk 2>/dev/null | head -n 1
}

# A slide's link, clicked: the command after $1 (the registered one, or
# Windows' `start` with the link) starts the installed program, which draws
# from 数学. Its number stands, not viewed; closing writes its line into the
# record $1.
draw_by_link() {
    record=$1
    shift
    lines=$(tail -n +2 "$record" 2>/dev/null | grep -c '^')
    "$@" >"$SCRATCH/run.log" 2>&1 &
    PROGRAM_PID=$!
    STARTED="$STARTED $PROGRAM_PID"
    wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
    sleep 5 # the numbers roll, then settle
    close_main
    [ "$(tail -n +2 "$record" 2>/dev/null | grep -c '^')" = $((lines + 1)) ] ||
        fail "$* drew nothing: $(cat "$record" 2>/dev/null || echo "no record")"
    tail -n 1 "$record" | grep -q ',数学,数学0[12],否,否,' || fail "$* drew: $(tail -n 1 "$record")"
}

# For the current user.
wine "$SETUP" /S /CURRENTUSER || fail "the installer failed"
LOCAL=$(user_folder LOCALAPPDATA)
ROAMING=$(user_folder APPDATA)
PROGRAMS="$LOCAL/Programs/课堂抽题"
[ -f "$PROGRAMS/tarvin.exe" ] || fail "nothing installed in $PROGRAMS: $(ls "$LOCAL/Programs" 2>&1)"
[ -f "$PROGRAMS/uninstall.exe" ] || fail "no uninstaller in $PROGRAMS"
[ -f "$ROAMING/Microsoft/Windows/Start Menu/Programs/课堂抽题.lnk" ] || fail "no Start-menu entry"
DESKTOP=$(user_folder USERPROFILE)/Desktop
[ -f "$DESKTOP/课堂抽题.lnk" ] || fail "no desktop shortcut in $DESKTOP"
has_key HKCU || fail "no uninstall entry for the user"
has_key HKLM && fail "a per-user install wrote the machine's uninstall entry"
[ -e "$PROGRAMS/题库位置.txt" ] && fail "the default data folder was written down as a choice"
PROGRAMS_WIN=$(winepath -w "$PROGRAMS/tarvin.exe" 2>/dev/null)
within 10 links_run HKCU "$PROGRAMS/tarvin.exe" ||
    fail "tarvin: links are not registered for the user: $(link_command HKCU), not $PROGRAMS_WIN"
[ -z "$(link_command HKLM)" ] || fail "a per-user install registered links for the machine"
within 10 package_type_runs HKCU "$PROGRAMS/tarvin.exe" ||
    fail ".tkb files are not registered for the user: $(package_type HKCU)"
[ "$(package_type HKLM)" = '|||' ] || fail "a per-user install registered .tkb files for the machine"
STARTUP_MENU="$ROAMING/Microsoft/Windows/Start Menu/Programs"
[ -z "$(float_link "$STARTUP_MENU")" ] || fail "the floating button starts at log-on though not asked for"

start_program "$PROGRAMS/tarvin.exe"
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
BANK="$ROAMING/tarvin/tiku.mdb"
within 30 test -s "$BANK" || fail "the installed program keeps no bank in $ROAMING/tarvin"
[ -e "$PROGRAMS/tiku.mdb" ] && fail "the installed program wrote its bank beside itself"
[ -f "$ROAMING/tarvin/示例题库/示例01.jpg" ] || fail "the sample bank was not copied into AppData"

# A second start hands over to the first and ends.
wine "$PROGRAMS/tarvin.exe" >"$SCRATCH/second.log" 2>&1 || fail "the second start failed: $(cat "$SCRATCH/second.log")"
[ "$(xdotool search --onlyvisible --name '^vurozo$' | wc -l)" = 1 ] || fail "two main windows after a second start"
alive "$PROGRAM_PID" || fail "the first copy ended when the second started"
close_main

# A link as the registered command passes it. Wine's `start` finds only the
# machine's links (HKLM): it is tried with the install for all users, below.
sqlite3 "$BANK" "insert into kemu (name) values ('数学');
    insert into tiku (kemu, tihao, tihaoid, lujing) values
        ('数学', '数学01', '01', '示例题库\\示例01.jpg'),
        ('数学', '数学02', '02', '示例题库\\示例02.jpg');" || fail "cannot add questions"
RECORD="$ROAMING/tarvin/抽题记录.csv"
draw_by_link "$RECORD" wine "$PROGRAMS_WIN" 'tarvin://draw/%E6%95%B0%E5%AD%A6'

# The floating button at log-on, asked for; an install over it keeps it.
wine "$SETUP" /S /CURRENTUSER /FLOAT || fail "the installer failed with /FLOAT"
FLOAT_LNK=$(float_link "$STARTUP_MENU")
[ -n "$FLOAT_LNK" ] || fail "/FLOAT made no shortcut in the Startup folder"
tr -d '\000' <"$FLOAT_LNK" | grep -q -e '--float' || fail "the Startup shortcut does not start the button"
wine "$SETUP" /S /CURRENTUSER || fail "the installer failed over an install with /FLOAT"
[ -n "$(float_link "$STARTUP_MENU")" ] || fail "an install over another dropped the floating button at log-on"

sqlite3 "$BANK" "insert into kemu (name) values ('留下')" || fail "cannot write the bank"
# Another program has taken the extension since: it keeps it.
wine reg add "HKCU\\$PACKAGE_EXT_KEY" /ve /d Other.Bank /f >/dev/null 2>&1 || fail "cannot give .tkb to another program"
uninstall "$PROGRAMS"
[ -e "$PROGRAMS" ] && fail "the uninstaller left $PROGRAMS: $(ls -A "$PROGRAMS")"
[ -e "$ROAMING/Microsoft/Windows/Start Menu/Programs/课堂抽题.lnk" ] && fail "the Start-menu entry is left"
[ -e "$DESKTOP/课堂抽题.lnk" ] && fail "the desktop shortcut is left"
has_key HKCU && fail "the uninstall entry is left"
[ -z "$(link_command HKCU)" ] || fail "the uninstaller left the links registered: $(link_command HKCU)"
[ -z "$(float_link "$STARTUP_MENU")" ] || fail "the uninstaller left the floating button's Startup shortcut"
[ "$(package_type HKCU)" = 'Other.Bank|||' ] ||
    fail "the uninstaller left its file type or took the extension from another program: $(package_type HKCU)"
wine reg delete "HKCU\\$PACKAGE_EXT_KEY" /f >/dev/null 2>&1 || fail "cannot remove the other program's .tkb"
[ "$(sqlite3 "$BANK" "select count(*) from kemu where name = '留下'")" = 1 ] ||
    fail "the teacher's bank did not survive the uninstaller"

# The bank on drive D:, chosen at install.
mkdir "$SCRATCH/d" && ln -s "$SCRATCH/d" "$WINEPREFIX/dosdevices/d:" || fail "cannot make drive D:"
CHOSEN="$SCRATCH/d/课堂抽题题库"
wine "$SETUP" /S /CURRENTUSER '/DATADIR=D:\课堂抽题题库' || fail "the installer failed with /DATADIR"
[ -d "$CHOSEN" ] || fail "the installer did not make the chosen folder"
CHOICE="$PROGRAMS/题库位置.txt"
[ "$(iconv -f UTF-16 -t UTF-8 "$CHOICE" | tr -d '\r')" = 'D:\课堂抽题题库' ] ||
    fail "the choice was not written down: $(od -c "$CHOICE" | head -n 5)"
ROAMING_BANK=$(stat -c %Y "$BANK")
start_program "$PROGRAMS/tarvin.exe"
wait_window "$PROGRAM_PID" "$SCRATCH/run.log"
within 30 test -s "$CHOSEN/tiku.mdb" || fail "no bank in the chosen folder: $(ls -A "$CHOSEN")"
[ -f "$CHOSEN/示例题库/示例01.jpg" ] || fail "the sample bank was not copied into the chosen folder"
[ "$(stat -c %Y "$BANK")" = "$ROAMING_BANK" ] || fail "the bank in AppData was written to"
close_main
help=$(wine "$PROGRAMS/tarvin.exe" --help 2>&1 | tr -d '\r' | grep '^数据文件夹：')
[ "$help" = '数据文件夹：D:\课堂抽题题库' ] || fail "--help names another folder: $help"

# Installed again without /DATADIR (an update): the bank stays on D:.
wine "$SETUP" /S /CURRENTUSER || fail "the installer failed over an install"
[ "$(iconv -f UTF-16 -t UTF-8 "$CHOICE" | tr -d '\r')" = 'D:\课堂抽题题库' ] ||
    fail "an install over another forgot the chosen folder"
sqlite3 "$CHOSEN/tiku.mdb" "insert into kemu (name) values ('留下')" || fail "cannot write the bank on D:"
uninstall "$PROGRAMS"
[ -e "$PROGRAMS" ] && fail "the uninstaller left $PROGRAMS: $(ls -A "$PROGRAMS")"
[ "$(sqlite3 "$CHOSEN/tiku.mdb" "select count(*) from kemu where name = '留下'")" = 1 ] ||
    fail "the bank on D: did not survive the uninstaller"
[ -f "$CHOSEN/示例题库/示例01.jpg" ] || fail "the uninstaller took pictures from the chosen folder"

# A folder that is not a full path is refused before anything is installed.
wine "$SETUP" /S /CURRENTUSER '/DATADIR=课堂抽题题库' && fail "the installer took a relative /DATADIR"
[ -e "$PROGRAMS" ] && fail "the installer installed with a relative /DATADIR"

# For all users: Wine's user is an administrator, so that is the default.
wine "$SETUP" /S || fail "the installer failed for all users (exit code $?)"
MACHINE="$WINEPREFIX/drive_c/Program Files/课堂抽题"
[ -f "$MACHINE/tarvin.exe" ] || fail "nothing installed in $MACHINE"
has_key HKLM || fail "no uninstall entry for the machine"
within 10 links_run HKLM "$MACHINE/tarvin.exe" ||
    fail "tarvin: links are not registered for the machine: $(link_command HKLM), not $(winepath -w "$MACHINE/tarvin.exe")"
# Through the system's opener, percent-encoded as a browser has the link and
# decoded as a slide show hands it over.
draw_by_link "$RECORD" wine start /wait 'tarvin://draw/%E6%95%B0%E5%AD%A6'
draw_by_link "$RECORD" wine start /wait 'TARVIN://Draw/数学/'
# A quote in a link splits it into more words for the program: refused in a
# box, exit code 2, no folder made from the words after it, nothing drawn.
lines=$(tail -n +2 "$RECORD" | grep -c '^')
wine start /wait 'tarvin://draw/数学" --data-dir "C:\链接里的文件夹' >"$SCRATCH/run.log" 2>&1 &
PROGRAM_PID=$!
STARTED="$STARTED $PROGRAM_PID"
box=$(shown_box 提醒 60) || fail "no box refused a link split by a quote: $(cat "$SCRATCH/run.log")"
[ -z "$(window_titled vurozo)" ] || fail "a link split by a quote opened the main window"
answer_box "$box" || fail "the box of the refused link did not close"
within 30 gone "$PROGRAM_PID" || fail "the refused link's start did not end"
wait "$PROGRAM_PID"
status=$?
[ "$status" = 2 ] || fail "a link split by a quote ended with $status, not 2"
[ -e "$WINEPREFIX/drive_c/链接里的文件夹" ] && fail "a link split by a quote made a data folder"
[ "$(tail -n +2 "$RECORD" | grep -c '^')" = "$lines" ] || fail "a link split by a quote drew: $(cat "$RECORD")"
within 10 package_type_runs HKLM "$MACHINE/tarvin.exe" ||
    fail ".tkb files are not registered for the machine: $(package_type HKLM)"
# A 题库包 opened through the system's opener, as by a double-click, starts
# the installed program with the file (which asks before importing: it is
# ended here, the asking is the program's own test). Its name is this test's
# own, so that only its program is found among the machine's processes.
PACKAGE="物理-${SCRATCH##*.}.tkb"
sqlite3 "$WINEPREFIX/drive_c/$PACKAGE" "pragma application_id = 0x544B4250; pragma user_version = 1;
    create table subject (id integer primary key, name text not null);
    create table question (id integer primary key, subject integer not null references subject (id),
        label text not null, number text not null, file text not null, picture blob not null);" ||
    fail "cannot write a package"
# Wine shows a program's Windows command line as its process's arguments.
expected="$(winepath -w "$MACHINE/tarvin.exe")|C:\\$PACKAGE"
opened_with_package() {
    for cmdline in $(grep -laF -e "$PACKAGE" /proc/[0-9]*/cmdline 2>/dev/null); do
        [ "$(tr '\000' '|' 2>/dev/null <"$cmdline" | sed 's/|*$//')" = "$expected" ] || continue
        OPENED=${cmdline#/proc/}
        OPENED=${OPENED%/cmdline}
        return 0
    done
    return 1
}
wine start "C:\\$PACKAGE" >"$SCRATCH/run.log" 2>&1 || fail "start could not open a package: $(cat "$SCRATCH/run.log")"
within 60 opened_with_package || fail "opening a package did not start $expected"
stop "$OPENED"
wineserver -w
# A bank a teacher put beside the program is theirs: the uninstaller keeps it.
cp "$BANK" "$MACHINE/tiku.mdb"
uninstall "$MACHINE"
has_key HKLM && fail "the machine's uninstall entry is left"
[ -z "$(link_command HKLM)" ] || fail "the uninstaller left the links registered for the machine"
[ "$(package_type HKLM)" = '|||' ] || fail "the uninstaller left .tkb files registered: $(package_type HKLM)"
[ -f "$MACHINE/tiku.mdb" ] || fail "the uninstaller removed a bank beside the program"
[ "$(ls -A "$MACHINE")" = tiku.mdb ] || fail "the uninstaller left more than the bank: $(ls -A "$MACHINE")"

home_left_alone
echo "PASS: the installer installs per user and for all users, with the bank in AppData or a folder chosen at install, tarvin:// links that draw, .tkb files that open the program and the floating button at log-on when asked; its uninstaller keeps the bank"
