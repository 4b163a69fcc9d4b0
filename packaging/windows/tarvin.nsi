; The installer of 课堂抽题 for Windows, in Chinese.
; A teacher without administrator rights (usual on school PCs) installs for
; themselves, under %LOCALAPPDATA%\Programs; run by an administrator it asks
; whether to install for every user, under Program Files, or for the
; administrator alone. /ALLUSERS or /CURRENTUSER chooses without asking. /S
; installs without a window, /D=FOLDER picks the folder.
; The teacher's bank never lives here. A page asks where it goes: by default
; the user's %APPDATA%\tarvin, the program's own choice, which needs no note;
; any other folder is written into 题库位置.txt beside the program, which the
; program reads at start (/DATADIR=FOLDER chooses it without the page). On a
; PC whose drive C: is restored at every start, the bank must go elsewhere.
; tarvin:// links (a slide's hyperlink: tarvin://draw/数学) open the program,
; and so does a double-click on a 题库包 (.tkb), which it offers to import:
; both registered for the user or for all users as the install goes. An option,
; off by default, shows the floating draw button at log-on (a Startup
; shortcut with --float); /FLOAT chooses it without the page, and an install
; over one that has it keeps it.
; The uninstaller removes only the files this installer put down, and the
; registrations while they still name its program, and says where the bank,
; its backups and the record stay.
; makensis -DVERSION=1.0 -DSIZE_KB=... -DLISTS=<folder of the file lists> -DICON=<tarvin.ico> -DOUTFILE=<setup.exe>

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel highest
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define APP "课堂抽题"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvin"
; Read by the program at start; UTF-16 with a byte-order mark, one line.
!define CHOICE_FILE "题库位置.txt"
!define SCHEME_KEY "Software\Classes\tarvin"
!define PACKAGE_EXT_KEY "Software\Classes\.tkb"
!define PACKAGE_PROGID "Tarvin.BankPackage"
!define PACKAGE_KEY "Software\Classes\${PACKAGE_PROGID}"
!define SHCNE_ASSOCCHANGED 0x08000000
!define SHCNF_IDLIST 0
!define FLOAT_LINK "课堂抽题悬浮按钮.lnk"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir ""
BrandingText "${APP} ${VERSION}"

Var IsAdmin
Var AllUsers
Var AskMode         ; 1: an administrator who named neither /ALLUSERS nor /CURRENTUSER
Var DefaultInstDir  ; the folder the chosen mode suggests
Var DataDir         ; where the bank goes
Var DefaultDataDir  ; the program's own choice: the installing user's %APPDATA%\tarvin
Var DataDirChosen   ; 1 once /DATADIR or the page has chosen
Var ModeAll
Var DataField
Var UnDataDir       ; the uninstaller's: the data folder this installation used
Var UnOthers        ; and where other users' banks are, for an install for all users
Var FloatChosen     ; 1 once /FLOAT has chosen the floating button at log-on

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "现在启动${APP}"
Page custom InstallModePage InstallModeLeave
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE InstallDirLeave
!insertmacro MUI_PAGE_DIRECTORY
Page custom DataDirPage DataDirLeave
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "悬浮按钮总在其他窗口（例如幻灯片放映）上面，点一下就抽题。可以在登录 Windows 时自动显示它。"
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "选择："
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "卸载只删除程序本身。题库、备份（备份文件夹）和抽题记录（抽题记录.csv）都保留在：$\r$\n$UnDataDir$UnOthers"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "题库、备份和抽题记录保留在：$UnDataDir"
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${APP} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "Tarvin"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "Tarvin maintainers"

; The folder in the choice file of the installation in $INSTDIR, or "" when
; there is none. Pushes the result.
!macro READ_CHOICE un
Function ${un}ReadChoice
    Push $0
    Push $1
    StrCpy $1 ""
    ClearErrors
    FileOpen $0 "$INSTDIR\${CHOICE_FILE}" r
    ${IfNot} ${Errors}
        FileReadUTF16LE $0 $1
        FileClose $0
        ; Without its line end.
        ${DoUntil} $1 == ""
            StrCpy $0 $1 1 -1
            ${If} $0 != "$\r"
            ${AndIf} $0 != "$\n"
                ${Break}
            ${EndIf}
            StrCpy $1 $1 -1
        ${Loop}
    ${EndIf}
    Exch $1
    Exch
    Pop $0
FunctionEnd
!macroend
!insertmacro READ_CHOICE ""
!insertmacro READ_CHOICE "un."

; The mode's shell folders and, unless a folder was picked, its install folder.
Function ApplyMode
    ${If} $AllUsers == 1
        SetShellVarContext all
        StrCpy $0 "$PROGRAMFILES64\${APP}"
    ${Else}
        SetShellVarContext current
        StrCpy $0 "$LOCALAPPDATA\Programs\${APP}"
    ${EndIf}
    ${If} $INSTDIR == ""
    ${OrIf} $INSTDIR == $DefaultInstDir
        StrCpy $INSTDIR $0
    ${EndIf}
    StrCpy $DefaultInstDir $0
    Call PreselectFloat
FunctionEnd

; Installed again over an earlier copy: its choice stays unless changed, so
; a bank on D: does not move back to C: by a click on 下一步.
Function TakeEarlierChoice
    ${If} $DataDirChosen != 1
        Call ReadChoice
        Pop $DataDir
        ${If} $DataDir == ""
            StrCpy $DataDir $DefaultDataDir
        ${EndIf}
    ${EndIf}
FunctionEnd

; $0: a folder as typed. Leaves it without a trailing \ and sets the error
; flag when it is not a full path (a drive and \, or \\server\share).
Function CheckDataDir
    ClearErrors
    ${DoWhile} $0 != ""
        StrCpy $1 $0 1 -1
        StrCpy $2 $0 "" -2
        ${If} $1 != "\"
        ${OrIf} $2 == ":\"
            ${Break}
        ${EndIf}
        StrCpy $0 $0 -1
    ${Loop}
    StrCpy $1 $0 2 1
    StrCpy $2 $0 2
    ${If} $1 == ":\"
    ${OrIf} $2 == "\\"
        Return
    ${EndIf}
    SetErrors
FunctionEnd

Function .onInit
    StrCpy $IsAdmin 0
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        StrCpy $IsAdmin 1
    ${EndIf}
    StrCpy $AllUsers $IsAdmin
    StrCpy $AskMode $IsAdmin
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
        StrCpy $AskMode 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
        ${If} $IsAdmin == 0
            MessageBox MB_ICONSTOP "为所有用户安装需要管理员权限，请以管理员身份运行安装程序。" /SD IDOK
            SetErrorLevel 740
            Quit
        ${EndIf}
        StrCpy $AllUsers 1
        StrCpy $AskMode 0
    ${EndIf}

    SetShellVarContext current
    StrCpy $DefaultDataDir "$APPDATA\tarvin"
    StrCpy $DataDirChosen 0
    ClearErrors
    ${GetOptions} $R0 "/DATADIR=" $R1
    ${IfNot} ${Errors}
        StrCpy $0 $R1
        Call CheckDataDir
        ${If} ${Errors}
            MessageBox MB_ICONSTOP "/DATADIR 要给出完整的文件夹路径，例如 /DATADIR=D:\课堂抽题题库。" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        StrCpy $DataDir $0
        StrCpy $DataDirChosen 1
    ${EndIf}
    StrCpy $FloatChosen 0
    ClearErrors
    ${GetOptions} $R0 "/FLOAT" $R1
    ${IfNot} ${Errors}
        StrCpy $FloatChosen 1
    ${EndIf}
    Call ApplyMode
    Call TakeEarlierChoice
FunctionEnd

Function InstallModePage
    ${If} $AskMode != 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "安装方式" "选择为哪些用户安装${APP}。"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 10u 100% 12u "为所有用户安装"
    Pop $ModeAll
    ${NSD_CreateLabel} 12u 24u -12u 20u "安装到 Program Files，这台电脑的每个用户都能从开始菜单和桌面启动。"
    Pop $0
    ${NSD_CreateRadioButton} 0 54u 100% 12u "仅为我安装"
    Pop $1
    ${NSD_CreateLabel} 12u 68u -12u 20u "安装到本用户的 AppData，只有自己能启动。"
    Pop $0
    ${If} $AllUsers == 1
        ${NSD_Check} $ModeAll
    ${Else}
        ${NSD_Check} $1
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function InstallModeLeave
    ${NSD_GetState} $ModeAll $0
    ${If} $0 == ${BST_CHECKED}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call ApplyMode
    Call TakeEarlierChoice
FunctionEnd

Function InstallDirLeave
    Call TakeEarlierChoice
FunctionEnd

Function DataDirPage
    !insertmacro MUI_HEADER_TEXT "题库保存位置" "选择保存题库的文件夹。"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 20u "题库（tiku.mdb）、添加的题目图片、备份和抽题记录都保存在这个文件夹中，卸载程序时保留。"
    Pop $0
    ${NSD_CreateGroupBox} 0 24u 100% 34u "题库保存位置"
    Pop $0
    ${NSD_CreateDirRequest} 8u 38u -80u 13u "$DataDir"
    Pop $DataField
    ${NSD_CreateBrowseButton} -68u 37u 60u 15u "浏览(&R)..."
    Pop $0
    ${NSD_OnClick} $0 BrowseDataDir
    ${NSD_CreateLabel} 0 66u 100% 30u "如果这台电脑装有还原卡或还原软件，每次开机C盘都会恢复原样：请把题库保存到其他磁盘，例如D盘（D:\课堂抽题题库），否则新建的题库重启后就没有了。"
    Pop $0
    ${If} $AllUsers == 1
        ${NSD_CreateLabel} 0 100u 100% 20u "保持默认位置时，每个用户的题库保存在各自的 %APPDATA%\tarvin 中；选择其他文件夹时，所有用户共用这个文件夹中的题库。"
        Pop $0
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function BrowseDataDir
    ${NSD_GetText} $DataField $0
    nsDialogs::SelectFolderDialog "选择保存题库的文件夹" $0
    Pop $0
    ${If} $0 != error
        ${NSD_SetText} $DataField $0
    ${EndIf}
FunctionEnd

Function DataDirLeave
    ${NSD_GetText} $DataField $0
    Call CheckDataDir
    ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "请填写完整的文件夹路径，例如 D:\课堂抽题题库。"
        Abort
    ${EndIf}
    ; A drive that is not there (no D: on this PC) is told now, not at the first start.
    StrCpy $1 $0 3
    StrCpy $2 $0 2
    ${If} $2 != "\\"
    ${AndIfNot} ${FileExists} "$1*.*"
        MessageBox MB_ICONEXCLAMATION "这台电脑没有磁盘 $2，请选择另一个位置。"
        Abort
    ${EndIf}
    StrCpy $DataDir $0
    StrCpy $DataDirChosen 1
FunctionEnd

Section
    !include "${LISTS}/install-files.nsh"
    ; The program's own choice is kept as no file at all, so that every
    ; user of an install for all users has a bank of their own.
    Delete "$INSTDIR\${CHOICE_FILE}"
    ${If} $DataDir != $DefaultDataDir
        ClearErrors
        CreateDirectory "$DataDir"
        ${IfNot} ${FileExists} "$DataDir\*.*"
            MessageBox MB_ICONEXCLAMATION "无法创建题库保存位置“$DataDir”。程序启动时会提示这个问题；请重新运行安装程序，选择另一个位置。" /SD IDOK
            SetErrorLevel 2
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\${CHOICE_FILE}" w
        ${If} ${Errors}
            MessageBox MB_ICONSTOP "无法写入“$INSTDIR\${CHOICE_FILE}”，题库保存位置没有记下。" /SD IDOK
            SetErrorLevel 2
        ${Else}
            FileWriteUTF16LE /BOM $0 "$DataDir$\r$\n"
            FileClose $0
        ${EndIf}
    ${EndIf}
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tarvin.exe" "" "$INSTDIR\tarvin.exe" 0
    CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\tarvin.exe" "" "$INSTDIR\tarvin.exe" 0
    ; SHCTX is HKLM for all users, HKCU for one.
    WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${APP}"
    WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "Tarvin"
    WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tarvin.exe"
    WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" ${SIZE_KB}
    ; Links open the program: "%1" is the link as the opener has it, one
    ; word; the program refuses a link that comes with any other.
    WriteRegStr SHCTX "${SCHEME_KEY}" "" "URL:${APP}"
    WriteRegStr SHCTX "${SCHEME_KEY}" "URL Protocol" ""
    WriteRegStr SHCTX "${SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\tarvin.exe",0'
    WriteRegStr SHCTX "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\tarvin.exe" "%1"'
    ; A 题库包 opens the program likewise, which asks before it imports.
    WriteRegStr SHCTX "${PACKAGE_EXT_KEY}" "" "${PACKAGE_PROGID}"
    WriteRegStr SHCTX "${PACKAGE_KEY}" "" "课堂抽题题库包"
    WriteRegStr SHCTX "${PACKAGE_KEY}\DefaultIcon" "" '"$INSTDIR\tarvin.exe",0'
    WriteRegStr SHCTX "${PACKAGE_KEY}\shell\open\command" "" '"$INSTDIR\tarvin.exe" "%1"'
    ; Explorer shows the new icon and opener without a log-off.
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i ${SHCNF_IDLIST}, p 0, p 0)'
    ; Made again by the option below; left out, an earlier one goes.
    Delete "$SMSTARTUP\${FLOAT_LINK}"
SectionEnd

Section /o "登录 Windows 时显示悬浮按钮" SecFloat
    CreateShortcut "$SMSTARTUP\${FLOAT_LINK}" "$INSTDIR\tarvin.exe" "--float" "$INSTDIR\tarvin.exe" 0
SectionEnd

; The option is on for /FLOAT, or when this mode's Startup folder has the
; shortcut of an earlier install; off otherwise.
Function PreselectFloat
    ${If} $FloatChosen == 1
    ${OrIf} ${FileExists} "$SMSTARTUP\${FLOAT_LINK}"
        SectionSetFlags ${SecFloat} ${SF_SELECTED}
    ${Else}
        SectionSetFlags ${SecFloat} 0
    ${EndIf}
FunctionEnd

Function un.onInit
    ; The data folder as the program decides it: the installer's choice,
    ; else a bank beside the program, else the user's own folder.
    ; Installed for all users when the machine's entry names this folder.
    ReadRegStr $1 HKLM "${UNINST_KEY}" "InstallLocation"
    StrCpy $UnOthers ""
    Call un.ReadChoice
    Pop $UnDataDir
    ${If} $UnDataDir == ""
        ${If} ${FileExists} "$INSTDIR\tiku.mdb"
            StrCpy $UnDataDir $INSTDIR
        ${Else}
            SetShellVarContext current
            StrCpy $UnDataDir "$APPDATA\tarvin"
            ${If} $1 == $INSTDIR
                StrCpy $UnOthers "$\r$\n其他用户的题库在各自的 %APPDATA%\tarvin 中。"
            ${EndIf}
        ${EndIf}
    ${EndIf}
    ${If} $1 == $INSTDIR
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Section "Uninstall"
    DetailPrint "题库、备份和抽题记录保留在：$UnDataDir"
    !include "${LISTS}/uninstall-files.nsh"
    Delete "$INSTDIR\${CHOICE_FILE}"
    Delete "$INSTDIR\uninstall.exe"
    ; Left in place when it still holds something of the teacher's.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP}.lnk"
    Delete "$DESKTOP\${APP}.lnk"
    Delete "$SMSTARTUP\${FLOAT_LINK}"
    DeleteRegKey SHCTX "${UNINST_KEY}"
    ; Only this installation's: another one (for all users, or elsewhere)
    ; keeps its links.
    ReadRegStr $0 SHCTX "${SCHEME_KEY}\shell\open\command" ""
    ${If} $0 == '"$INSTDIR\tarvin.exe" "%1"'
        DeleteRegKey SHCTX "${SCHEME_KEY}"
    ${EndIf}
    ; Likewise the file type. The extension lets go of it only while it
    ; still names it (another program may have taken .tkb since), and its key
    ; goes only when nothing else is left there (other programs' entries).
    ReadRegStr $0 SHCTX "${PACKAGE_KEY}\shell\open\command" ""
    ${If} $0 == '"$INSTDIR\tarvin.exe" "%1"'
        DeleteRegKey SHCTX "${PACKAGE_KEY}"
        ReadRegStr $0 SHCTX "${PACKAGE_EXT_KEY}" ""
        ${If} $0 == "${PACKAGE_PROGID}"
            DeleteRegValue SHCTX "${PACKAGE_EXT_KEY}" ""
            DeleteRegKey /ifempty SHCTX "${PACKAGE_EXT_KEY}"
        ${EndIf}
        System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i ${SHCNF_IDLIST}, p 0, p 0)'
    ${EndIf}
SectionEnd
