; The Windows installer: the program, its console twin and the README with
; its pictures, in $PROGRAMFILES64\AtualizaBarras, for every user of the
; machine; a Start-menu shortcut that starts the program in the shop's
; folder (where it reads tovarind.txt); an uninstaller.
;
; Made by the `installer` target (dist/windows/CMakeLists.txt), which defines
; VERSION, OUTFILE, PROGRAM_DIR, SOURCE_DIR, FILES_NSH, REMOVE_FILES_NSH and,
; when the build made one, ICON.
;
; Silent install:  setup.exe /S /PASTA=C:\Loja [/D=C:\Programas\AtualizaBarras]
;                  (/D, NSIS's own, last and unquoted)
; Silent removal:  Uninstall.exe /S [_?=<the program's folder>, to wait for it]

; A 64-bit installer for a 64-bit program: it runs where the program can,
; and Wine without its 32-bit half runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "AtualizaBarras"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DEFAULT_DATA_FOLDER "C:\Dados"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif

; The shop's folder: the shortcut's start-in folder.
Var DataFolder
; "1" when the installer made that folder, so the uninstaller may remove it
; (only if it is empty: it may hold the shop's files by then).
Var DataFolderMade

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Pasta da loja"
!define MUI_PAGE_HEADER_SUBTEXT "Escolha a pasta em que o ${PRODUCT} vai trabalhar."
!define MUI_DIRECTORYPAGE_TEXT_TOP "O ${PRODUCT} lê o arquivo tovarind.txt (a primeira linha é o banco de dados) da pasta em que é iniciado. O atalho do menu Iniciar inicia o programa na pasta escolhida abaixo. Ela é criada se ainda não existir."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Pasta da loja"
!define MUI_DIRECTORYPAGE_VARIABLE $DataFolder
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  SetRegView 64
  StrCpy $DataFolder "${DEFAULT_DATA_FOLDER}"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PASTA=" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 != ""
    StrCpy $DataFolder $1
  ${EndIf}
FunctionEnd

Section "Programa"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAM_DIR}/AtualizaBarras.exe"
  File "${PROGRAM_DIR}/AtualizaBarras.com"
  File "${SOURCE_DIR}/README.md"
  ; The pictures README.md shows, where its links find them (FILES_NSH, made
  ; from README.md by the build).
  !include "${FILES_NSH}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  StrCpy $DataFolderMade "0"
  ${IfNot} ${FileExists} "$DataFolder\*.*"
    CreateDirectory "$DataFolder"
    StrCpy $DataFolderMade "1"
  ${EndIf}
  ; A shortcut's start-in folder is the output folder when it is made.
  StrCpy $OUTDIR "$DataFolder"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\AtualizaBarras.exe" "" "$INSTDIR\AtualizaBarras.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\AtualizaBarras.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "PastaDaLoja" "$DataFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "PastaDaLojaCriada" "$DataFolderMade"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $DataFolder HKLM "${UNINSTALL_KEY}" "PastaDaLoja"
  ReadRegStr $DataFolderMade HKLM "${UNINSTALL_KEY}" "PastaDaLojaCriada"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\AtualizaBarras.exe"
  Delete "$INSTDIR\AtualizaBarras.com"
  Delete "$INSTDIR\README.md"
  !include "${REMOVE_FILES_NSH}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $DataFolderMade == "1"
  ${AndIf} $DataFolder != ""
    RMDir "$DataFolder"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
