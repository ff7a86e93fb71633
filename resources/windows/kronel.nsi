; The Windows installer, made by scripts/windows-pack.sh with makensis -INPUTCHARSET UTF8:
;   /DVERSION=2.1 /DVERSION4=2.1.0.0 /DSTAGE=<the packed folder> /DFILES=<install list> /DUNFILES=<removal list>
;   /DICON=<kronel.ico> /DOUTFILE=<Kronel-2.1-setup.exe>
; Per user and without administrator rights, as the zip: into %LOCALAPPDATA%\Programs\Kronel, a Start
; menu entry, "Öffnen mit Kronel" on folders in Explorer, and an uninstaller listed under "Apps".
; Kronel runs on 64-bit Windows only, so the installer is a 64-bit program too (and needs no WOW64).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kronel"
!define FOLDER_VERB_KEY "Software\Classes\Directory\shell\Kronel"
!define UNINSTALLER "Kronel entfernen.exe"

Name "Kronel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Kronel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Kronel ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1031 "ProductName" "Kronel"
VIAddVersionKey /LANG=1031 "CompanyName" "Telvar"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Copyright © 2026 Telvar"
VIAddVersionKey /LANG=1031 "FileDescription" "Kronel ${VERSION} einrichten"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION4}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "OriginalFilename" "Kronel-${VERSION}-setup.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kronel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Kronel jetzt starten"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Section "Kronel"
  SetShellVarContext current
  ; A version installed before is replaced file by file; what it had and this one has not goes first.
  IfFileExists "$INSTDIR\${UNINSTALLER}" 0 +2
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\Kronel.lnk" "$INSTDIR\kronel.exe" "" "$INSTDIR\kronel.exe" 0 SW_SHOWNORMAL \
    "" "Zeitstempel von Dateien und Ordnern ändern"

  ; Explorer passes the folder as %1, quoted: a folder name may hold spaces.
  WriteRegStr HKCU "${FOLDER_VERB_KEY}" "" "Öffnen mit Kronel"
  WriteRegStr HKCU "${FOLDER_VERB_KEY}" "Icon" '"$INSTDIR\kronel.exe",0'
  WriteRegStr HKCU "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\kronel.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kronel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Telvar"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\kronel.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Kronel.lnk"
  DeleteRegKey HKCU "${FOLDER_VERB_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Only what the installer put there: the folder may have been chosen by hand and hold more.
  !include "${UNFILES}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
SectionEnd
