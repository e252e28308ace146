; The Windows installer: the folder `cmake --install` makes, a Start-menu
; entry, the .zuv association and an uninstaller that takes all of it away.
; Per user (no administrator rights, the default) or per machine: the page
; asks, and silent installs take /CurrentUser or /AllUsers.
;
;   makensis -DVERSION=x.y.z -DCOPYRIGHT=<LICENSE's copyright line> [-DSIGN=<command "%1">] -DSOURCE_DIR=<installed folder> -DICON=<zuv.ico> -DOUT_FILE=<setup.exe> installer.nsi
; 64-bit, like the program it installs: wine here runs no 32-bit programs.
Target amd64-unicode
; Files keep no times of their own: the installer is the same bytes whenever
; the same commit is built.
SetDateSave off
ManifestDPIAware true

!define PRODUCT "ZUV Decompressor"
!define WINDOW_EXE "bin\zuv_decompressor.exe"
!define CONSOLE_EXE "bin\zuv-restore.exe"
!define PROG_ID "ZUVDecompressor.Archive"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; Where the uninstaller finds the mode the installer used.
!define SETTINGS_KEY "Software\${PRODUCT}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

Name "${PRODUCT}"
; The product, not the tool that made the installer, at the foot of its pages.
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
; Given a signing command, the uninstaller is signed before it is packed and
; the installer once it is made.
!ifdef SIGN
  !uninstfinalize '${SIGN}'
  !finalize '${SIGN}'
!endif
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "The ZUV Decompressor developers"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

; The program's own icon on the installer and the uninstaller.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Cancel asks before it quits.
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_CUSTOMFUNCTION_UNABORT un.remove_own_copy

; Modern UI gives every page the subcaption " ", which the window's title
; would end in: each page puts the title back without it. The progress page
; takes the subcaption again when it completes, so a closing page follows
; it, which it leads to at once.
!macro PAGE_WITH_TITLE PAGE SHOW
  !define MUI_PAGE_CUSTOMFUNCTION_SHOW ${SHOW}
  !insertmacro ${PAGE}
!macroend
!insertmacro PAGE_WITH_TITLE MULTIUSER_PAGE_INSTALLMODE setup_title
!insertmacro PAGE_WITH_TITLE MUI_PAGE_DIRECTORY setup_title
!insertmacro PAGE_WITH_TITLE MUI_PAGE_INSTFILES setup_title
!insertmacro PAGE_WITH_TITLE MUI_PAGE_FINISH setup_title
!insertmacro PAGE_WITH_TITLE MUI_UNPAGE_CONFIRM un.uninstall_title
!insertmacro PAGE_WITH_TITLE MUI_UNPAGE_INSTFILES un.uninstall_title
!insertmacro PAGE_WITH_TITLE MUI_UNPAGE_FINISH un.uninstall_title
!insertmacro MUI_LANGUAGE "English"

Function setup_title
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^SetupCaption)"
FunctionEnd

Function un.uninstall_title
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(^UninstallCaption)"
FunctionEnd

; A program that is running cannot be replaced or removed: Windows keeps its
; file, and an install or uninstall would end with the old program still
; there. The user is asked to close it; a silent run fails instead (exit 2).
!macro REFUSE_WHILE_RUNNING UN
Function ${UN}refuse_while_running
  retry:
  StrCpy $1 "$INSTDIR\${WINDOW_EXE}"
  Call ${UN}is_in_use
  StrCmp $0 "1" running
  StrCpy $1 "$INSTDIR\${CONSOLE_EXE}"
  Call ${UN}is_in_use
  StrCmp $0 "1" running
  Return
  running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "${PRODUCT} is running. Close it, then press Retry." /SD IDCANCEL IDRETRY retry
  SetErrorLevel 2
  !if "${UN}" == "un."
    Call un.remove_own_copy
  !endif
  Quit
FunctionEnd

; $0 = 1 when the file $1 exists and cannot be opened for writing.
Function ${UN}is_in_use
  StrCpy $0 "0"
  IfFileExists $1 0 done
  ClearErrors
  FileOpen $2 $1 a
  IfErrors 0 +3
  StrCpy $0 "1"
  Goto done
  FileClose $2
  done:
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  Call un.refuse_while_running
FunctionEnd

; The uninstaller runs from a copy of itself in %TEMP%\~nsu*.tmp, which
; Windows would remove only at a reboot, and never for a user without
; administrator rights. A hidden command removes the copy and its folder once
; this process has ended; nothing else: no recursive removal, and only from
; the folder the copy runs in.
Function un.remove_own_copy
  ${GetParent} "$EXEDIR" $0
  ${GetFileName} "$EXEDIR" $1
  StrCpy $1 $1 4
  StrCmp $0 $TEMP 0 done
  StrCmp $1 "~nsu" 0 done
  ; Its working folder would keep the folder in use.
  SetOutPath "$TEMP"
  ; A bracketed body without "@": wine's cmd runs no "do @( ... )". The
  ; window is hidden, so the commands' echo shows nowhere.
  ExecShell "" "$SYSDIR\cmd.exe" \
    '/d /c for /l %i in (1,1,30) do (ping -n 2 127.0.0.1 >nul & del "$EXEPATH" 2>nul & rd "$EXEDIR" 2>nul & if not exist "$EXEDIR" exit)' \
    SW_HIDE
  done:
FunctionEnd

Function un.onUninstSuccess
  Call un.remove_own_copy
FunctionEnd

Function un.onUninstFailed
  Call un.remove_own_copy
FunctionEnd

Section "Install"
  Call refuse_while_running
  SetOutPath "$INSTDIR"
  File /r "${SOURCE_DIR}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${WINDOW_EXE}"

  ; SHCTX is HKCU or HKLM, as the install mode chose.
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "Software\Classes\.zuv" "" "${PROG_ID}"
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}" "" "ZUV archive"
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\DefaultIcon" "" '"$INSTDIR\${WINDOW_EXE}",0'
  ; "Open" puts the archive into the window; "Restore here" restores it
  ; beside itself at once, as archive tools' "Extract here" does.
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell" "" "open"
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\open\command" "" '"$INSTDIR\${WINDOW_EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\RestoreHere" "" "Restore &here"
  WriteRegStr SHCTX "Software\Classes\${PROG_ID}\shell\RestoreHere\command" "" '"$INSTDIR\${WINDOW_EXE}" --restore-here "%1"'

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${WINDOW_EXE}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The ZUV Decompressor developers"
  ; In KiB, as Apps & features shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; Explorer shows the new association at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; .zuv is left alone if another program has taken it over since.
  ReadRegStr $0 SHCTX "Software\Classes\.zuv" ""
  StrCmp $0 "${PROG_ID}" 0 +2
  DeleteRegKey SHCTX "Software\Classes\.zuv"
  DeleteRegKey SHCTX "Software\Classes\${PROG_ID}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; Only what the installer put there, then the folder if that leaves it empty.
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
