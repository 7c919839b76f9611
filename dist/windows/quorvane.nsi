; The Windows installer, for one user and with no administrator: the program
; (the 64-bit one on 64-bit Windows) in the user's programs folder, a
; Start-menu shortcut that starts it in a folder of the user's own for its
; rules, and an entry in the list of installed programs. The uninstaller
; leaves the rules (data.txt) where they are.
; Every page carries the program's name, version and icon, none of the
; installer maker's.
; makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DEXE32=... -DEXE64=... -DREADME=... -DLICENSE=...
;   -DICON=quorvane.ico -DWIZARD_BITMAP=164x314.bmp -DOUTFILE=...
Unicode true
!include LogicLib.nsh
!include x64.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Quorvane"
Caption "Quorvane ${VERSION} Setup"
UninstallCaption "Quorvane ${VERSION} Uninstall"
BrandingText "Quorvane ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Quorvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Quorvane"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Quorvane installer"
VIAddVersionKey /LANG=1033 "CompanyName" "The Quorvane developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

; The inner pages show the installer's own icon in their header.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_WELCOMEPAGE_TITLE "Quorvane ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Quorvane keeps chosen programs on chosen processors. It is installed for you alone, with no administrator, and its rules are kept in your own folder.$\r$\n$\r$\n$_CLICK"
!define MUI_FINISHPAGE_TITLE "Quorvane ${VERSION} is installed"
!define MUI_FINISHPAGE_TEXT "Start it from the Start menu: its icon then shows in the notification area."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  ClearErrors
  ; A 32-bit program cannot name 64-bit programs, so 64-bit Windows gets the
  ; 64-bit one.
  ${If} ${RunningX64}
    File "/oname=quorvane.exe" "${EXE64}"
  ${Else}
    File "/oname=quorvane.exe" "${EXE32}"
  ${EndIf}
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Could not write the program to $INSTDIR (is Quorvane running? Exit it and try again)." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  ; The rules live beside the working folder's data.txt: a folder of the
  ; user's, outside the program's, which the shortcut starts it in.
  CreateDirectory "$APPDATA\Quorvane"
  SetOutPath "$APPDATA\Quorvane"
  CreateShortCut "$SMPROGRAMS\Quorvane.lnk" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Could not make the Start-menu shortcut $SMPROGRAMS\Quorvane.lnk or the rules folder $APPDATA\Quorvane." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Quorvane developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "${SIZE_KB}"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Could not write the entry of the installed programs (HKCU\${UNINSTALL_KEY})." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; A running program cannot be removed: say so and change nothing else, so
  ; that the entry stays for another try.
  ClearErrors
  Delete "$INSTDIR\quorvane.exe"
  ${If} ${FileExists} "$INSTDIR\quorvane.exe"
    MessageBox MB_OK|MB_ICONSTOP "Could not remove $INSTDIR\quorvane.exe: exit Quorvane (the Exit button of its window, or its icon's menu), then uninstall again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only if nothing else is left in it: the folder may hold the user's files.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quorvane.lnk"

  ; "Start at login" entries of this program would start a missing program
  ; at every login: the values named Quorvane-<hash> that start it go too.
  StrCpy $0 0
  ${Do}
    EnumRegValue $1 HKCU "${RUN_KEY}" $0
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    ReadRegStr $2 HKCU "${RUN_KEY}" $1
    StrCpy $3 $1 9
    StrLen $4 '"$INSTDIR\quorvane.exe"'
    StrCpy $5 $2 $4
    ${If} $3 == "Quorvane-"
    ${AndIf} $5 == '"$INSTDIR\quorvane.exe"'
      DeleteRegValue HKCU "${RUN_KEY}" $1
    ${Else}
      IntOp $0 $0 + 1
    ${EndIf}
  ${Loop}

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
