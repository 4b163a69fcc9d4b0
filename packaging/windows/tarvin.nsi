; The installer of 课堂抽题 for Windows, in Chinese.
; A teacher without administrator rights (usual on school PCs) installs for
; themselves, under %LOCALAPPDATA%\Programs; run by an administrator, or with
; /ALLUSERS, it installs for every user under Program Files; /CURRENTUSER
; chooses the first whoever runs it. /S installs without a window, /D=FOLDER
; picks the folder. The teacher's bank never lives here (an installed copy
; keeps it in the user's AppData), and the uninstaller removes only the
; files this installer put down.
; makensis -DVERSION=1.0 -DSIZE_KB=... -DLISTS=<folder of the file lists> -DICON=<tarvin.ico> -DOUTFILE=<setup.exe>

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel highest
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP "课堂抽题"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvin"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir ""
BrandingText "${APP} ${VERSION}"

Var AllUsers

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "现在启动${APP}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${APP} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "Tarvin"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "Tarvin maintainers"

Function .onInit
    StrCpy $AllUsers 0
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        StrCpy $AllUsers 1
    ${EndIf}
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
    ${AndIf} $AllUsers == 0
        MessageBox MB_ICONSTOP "为所有用户安装需要管理员权限，请以管理员身份运行安装程序。" /SD IDOK
        SetErrorLevel 740
        Quit
    ${EndIf}
    ${If} $AllUsers == 1
        SetShellVarContext all
        ${If} $INSTDIR == ""
            StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
        ${EndIf}
    ${Else}
        SetShellVarContext current
        ${If} $INSTDIR == ""
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${APP}"
        ${EndIf}
    ${EndIf}
FunctionEnd

Section
    !include "${LISTS}/install-files.nsh"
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
SectionEnd

Function un.onInit
    ; Installed for all users when the machine's entry names this folder.
    ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !include "${LISTS}/uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    ; Left in place when it still holds something of the teacher's.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP}.lnk"
    Delete "$DESKTOP\${APP}.lnk"
    DeleteRegKey SHCTX "${UNINST_KEY}"
SectionEnd
