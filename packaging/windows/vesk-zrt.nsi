; The Windows installer (NSIS 3, makensis -INPUTCHARSET UTF8), made by
; scripts/windows from the portable folder it stages:
;   makensis -DVERSION=1.01 -DVERSION_QUAD=1.1.0.0 -DSTAGE=DIR -DOUTFILE=FILE
;            -DICON=FILE.ico -DFILES=install.nsh -DUNFILES=uninstall.nsh
;            vesk-zrt.nsi
; FILES and UNFILES list the staged files one by one, in a fixed order, so the
; same folder gives the same installer bytes.
;
; For the user alone by default, with no administrator needed, into
; %LOCALAPPDATA%\Programs\vesk-zrt; /ALLUSERS (or the choice on the first page)
; installs into Program Files for every user and asks for an administrator.
; /S installs or uninstalls silently; /D=DIR (last on the line) sets the folder.
; Uninstalling leaves the user's data (Documents\vesk-zrt) and the key
; (vesk-zrt.ini, wherever it was put).

Unicode true
Target amd64-unicode
; bzip2: a tenth of lzma's time for a fifth more bytes (the installer is packed twice
; in every run of scripts/windows).
SetCompressor /SOLID bzip2
; No file times in the installer: the same files give the same bytes.
SetDateSave off
RequestExecutionLevel user
ManifestSupportedOS Win10
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define APP "vesk-zrt"
!define TITLE "Результаты ZRT"
!define GROUP_TITLE "Группа результатов ZRT"
!define PROGID "vesk-zrt.result"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vesk-zrt"
!define COMPANY "the vesk-zrt developers"

Name "«${TITLE}» ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "vesk-zrt ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "vesk-zrt"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "ZRT Results, installer"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 ${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Var AllUsers
Var ModeUser
Var ModeAll
Var InstDirGiven
Var Params

!insertmacro MUI_PAGE_WELCOME
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Программа установлена"
; The key's place: the one thing the installer cannot do for the user.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "«${TITLE}» есть в меню «Пуск»; файлы *.cry открываются в программе двойным щелчком.$\r$\n$\r$\nКлюч дешифровки (ScrambleKey, 9 букв) с программой не поставляется. Положите файл vesk-zrt.ini с ключом:$\r$\n    для себя — в %LOCALAPPDATA%\vesk-zrt\$\r$\n    для всех пользователей — в C:\ProgramData\vesk-zrt\$\r$\n$\r$\nФайлы результатов — в Документы\vesk-zrt\Data. Подробнее — в README.txt в папке программы."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Russian"

; The mode's folder, unless /D= named one.
!macro DefaultFolder
  ${If} $InstDirGiven == ""
    ${If} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${APP}"
    ${EndIf}
  ${EndIf}
!macroend

; SetShellVarContext and the registry root (SHCTX) of the mode. For every
; user an administrator is needed: a user who is none (IsUserAnAdmin stays
; false until UAC has elevated the process) starts TARGET again, elevated,
; with ARGS; a copy that was elevated and still is none gives up.
!macro EnterMode TARGET ARGS
  ${If} $AllUsers == 1
    System::Call 'shell32::IsUserAnAdmin() i .r0'
    ${If} $0 == 0
      ${GetParameters} $1
      ClearErrors
      ${GetOptions} $1 "/ELEVATED" $2
      ${If} ${Errors}
        ExecShell "runas" "${TARGET}" "/ELEVATED ${ARGS}"
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED: the elevated copy goes on
      ${Else}
        ${IfNot} ${Silent}
          MessageBox MB_ICONSTOP "Для всех пользователей нужны права администратора."
        ${EndIf}
        SetErrorLevel 5 ; ERROR_ACCESS_DENIED
      ${EndIf}
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  StrCpy $InstDirGiven $INSTDIR
  StrCpy $AllUsers 0
  ${GetParameters} $Params
  ClearErrors
  ${GetOptions} $Params "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  !insertmacro DefaultFolder
  ${If} ${Silent}
  ${OrIf} $AllUsers == 1
    !insertmacro EnterMode "$EXEPATH" "/ALLUSERS $Params"
  ${EndIf}
FunctionEnd

Function ModePage
  ; /ALLUSERS on the command line has chosen already.
  ${If} $AllUsers == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Для кого установить" "Только для вас или для всех пользователей этого компьютера"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 24u "Только для меня (права администратора не нужны)"
  Pop $ModeUser
  ${NSD_CreateRadioButton} 0 40u 100% 24u "Для всех пользователей, в Program Files (нужны права администратора)"
  Pop $ModeAll
  ${NSD_Check} $ModeUser
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  !insertmacro DefaultFolder
  !insertmacro EnterMode "$EXEPATH" "/ALLUSERS $Params"
FunctionEnd

Section "vesk-zrt"
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\vesk-zrt.exe" "" "$INSTDIR\vesk-zrt.exe" 0
  ; The group window, on the folder of last time.
  CreateShortcut "$SMPROGRAMS\${GROUP_TITLE}.lnk" "$INSTDIR\vesk-zrt.exe" "--group" "$INSTDIR\vesk-zrt.exe" 0

  ; *.cry opens in the window; *.txt only offers it under "Open with".
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "Результат ZRT"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\vesk-zrt.exe",0'
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\vesk-zrt.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.cry" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.cry\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\.txt\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\Applications\vesk-zrt.exe" "FriendlyAppName" "${TITLE}"
  WriteRegStr SHCTX "Software\Classes\Applications\vesk-zrt.exe\SupportedTypes" ".cry" ""
  WriteRegStr SHCTX "Software\Classes\Applications\vesk-zrt.exe\SupportedTypes" ".txt" ""
  WriteRegStr SHCTX "Software\Classes\Applications\vesk-zrt.exe\shell\open\command" "" '"$INSTDIR\vesk-zrt.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The entry in Windows' list of apps.
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${TITLE} (vesk-zrt)"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" '"$INSTDIR\vesk-zrt.exe",0'
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0

  ; The installing user's Data and Results, where the installed program looks.
  SetShellVarContext current
  CreateDirectory "$DOCUMENTS\vesk-zrt\Data"
  CreateDirectory "$DOCUMENTS\vesk-zrt\Results"
SectionEnd

Function un.onInit
  ; Installed for every user when the machine's list of apps names this folder.
  StrCpy $AllUsers 0
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
  ${EndIf}
  StrCpy $Params ""
  ${If} ${Silent}
    StrCpy $Params "/S"
  ${EndIf}
  !insertmacro EnterMode "$INSTDIR\uninstall.exe" "$Params"
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$SMPROGRAMS\${GROUP_TITLE}.lnk"

  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.cry\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.cry\OpenWithProgids"
  ReadRegStr $0 SHCTX "Software\Classes\.cry" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.cry" ""
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "Software\Classes\.cry"
  DeleteRegValue SHCTX "Software\Classes\.txt\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.txt\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.txt"
  DeleteRegKey SHCTX "Software\Classes\Applications\vesk-zrt.exe"
  DeleteRegKey SHCTX "${UNINST_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; Only what was installed: a key (vesk-zrt.ini) put beside the program stays.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The user's Programs folder, when this install made it and it is empty.
  ${If} $AllUsers == 0
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
SectionEnd
