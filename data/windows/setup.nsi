; The Windows setup: installs the window, the companion and what ships with
; them into Program Files for all users, with a Start menu entry, an entry
; in the installed-programs list and an uninstaller. cmake/PackSetup.cmake
; writes setup-defines.nsh (names, version, where the setup goes) and
; setup-files.nsh (the files, from the build) beside a copy of this script
; and runs makensis on it.
;
; Silent for deployment: `setup.exe /S [/D=folder]`; the uninstaller
; `uninstall.exe /S`. Exit codes: 0 done, 1 cancelled, 2 failed, 3 a
; program of the folder is running (nothing was changed).
Unicode true
; Debian's wine runs 64-bit programs only, and the programs are 64-bit.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written fails the setup instead of being skipped.
AllowSkipFiles off

!include "setup-defines.nsh"
!include "setup-files.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\chengye-textbooks"
!define EXIT_PROGRAM_RUNNING 3

Name "${PRODUCT_NAME}"
Caption "${PRODUCT_NAME} ${VERSION} 安装"
UninstallCaption "卸载 ${PRODUCT_NAME}"
BrandingText "${PRODUCT_NAME} ${VERSION}"
OutFile "${SETUP_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT_NAME}"
; A later version goes where the earlier one is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails hide
ShowUninstDetails hide

VIProductVersion "${VERSION_FOUR}"
VIFileVersion "${VERSION_FOUR}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT_NAME} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "本程序将在这台计算机上为所有用户安装 ${PRODUCT_NAME} ${VERSION}：窗口程序、命令行程序和开始菜单中的快捷方式。$\r$\n$\r$\n已安装的旧版本会先被卸载；书目缓存和下载的教科书保存在每位用户自己的文件夹中，不受影响。$\r$\n$\r$\n请先关闭正在运行的 ${PRODUCT_NAME}。$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT_NAME} 已安装。$\r$\n$\r$\n可从开始菜单中的“${PRODUCT_NAME}”启动。命令行程序 ${COMPANION_FILE} 在安装文件夹中，用法见其中的 README.txt。$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "将从这台计算机卸载 ${PRODUCT_NAME}。每位用户的书目缓存和下载的教科书保留不动。点击 [卸载(U)] 开始卸载。"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; Fails with EXIT_PROGRAM_RUNNING, after asking whoever sits before the
; setup to close it first, while a program of folder $0 runs: Windows lets
; nobody write a running program's file, and a silent setup must not wait
; for one.
!macro EnsureProgramsClosed un
  Function ${un}EnsureProgramsClosed
    ${Do}
      StrCpy $1 ""
      !insertmacro ForEachProgram ${un}ProgramRunning
      ${If} $1 == ""
        Return
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} 正在运行（$1）。请关闭它，然后点“重试”。" /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
      retry:
    ${Loop}
  FunctionEnd

  ; $1 := the program $2 of folder $0 when it is running.
  Function ${un}ProgramRunning
    ${If} ${FileExists} "$0\$2"
      ClearErrors
      FileOpen $3 "$0\$2" a
      ${If} ${Errors}
        StrCpy $1 "$2"
      ${Else}
        FileClose $3
      ${EndIf}
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro EnsureProgramsClosed ""
!insertmacro EnsureProgramsClosed "un."

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Install"
  StrCpy $0 "$INSTDIR"
  Call EnsureProgramsClosed

  ; An earlier version is removed first by its own uninstaller, in place
  ; (_?=), which then leaves itself behind.
  ReadRegStr $4 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $4 != ""
  ${AndIf} ${FileExists} "$4\uninstall.exe"
    StrCpy $0 "$4"
    Call EnsureProgramsClosed
    DetailPrint "卸载已安装的版本：$4"
    ClearErrors
    ExecWait '"$4\uninstall.exe" /S _?=$4' $5
    ${If} ${Errors}
    ${OrIf} $5 != 0
      MessageBox MB_OK|MB_ICONSTOP "无法卸载已安装的版本（$4，退出代码 $5）。" /SD IDOK
      ${If} $5 == ${EXIT_PROGRAM_RUNNING}
        SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      ${Else}
        SetErrorLevel 2
      ${EndIf}
      Quit
    ${EndIf}
    Delete "$4\uninstall.exe"
    RMDir "$4"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${WINDOW_FILE}" "" "$INSTDIR\${WINDOW_FILE}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${WINDOW_FILE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $6 $7 $8
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $6
SectionEnd

; Only what the setup put there: never a user's books.xl or books, which
; lie in each user's own folders.
Section "Uninstall"
  StrCpy $0 "$INSTDIR"
  Call un.EnsureProgramsClosed
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The folder goes only when nothing else is left in it.
  RMDir "$INSTDIR"
SectionEnd
