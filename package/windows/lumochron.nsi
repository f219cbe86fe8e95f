; The Windows installer, lumochron-VERSION-setup.exe, made by makensis from the folder
; the zip is made from:
;
;   makensis -DVERSION=0.1.0 -DSTAGE=DIR -DOUTFILE=FILE [-DDESKTOP] lumochron.nsi
;
; For every user under Program Files with administrator rights, else for this user
; alone (MultiUser; /AllUsers or /CurrentUser chooses on the command line). The
; service is a component of its own, for every user only: /SERVICE selects it in a
; silent install (/S). The uninstaller removes the service and everything the
; programs keep of their own, and leaves the settings (Set.ini) unless its settings
; component is chosen (/SETTINGS when silent).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT Lumochron
!define SERVICE Lumochron
!define PRODUCT_KEY "Software\${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR ${PRODUCT}
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${PRODUCT_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${PRODUCT_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_FUNCTION InstallModeChosen
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENCE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English
!insertmacro MUI_LANGUAGE SimpChinese

LangString SectionProgramsName ${LANG_ENGLISH} "Lumochron"
LangString SectionProgramsName ${LANG_SIMPCHINESE} "Lumochron"
LangString SectionProgramsText ${LANG_ENGLISH} "The programs and their Start menu entry."
LangString SectionProgramsText ${LANG_SIMPCHINESE} "程序及其开始菜单项。"
LangString SectionServiceName ${LANG_ENGLISH} "Service"
LangString SectionServiceName ${LANG_SIMPCHINESE} "服务"
LangString SectionServiceText ${LANG_ENGLISH} "Correct the cards from a service that starts with Windows, with the settings in %ProgramData%\Lumochron\Set.ini (for every user only)."
LangString SectionServiceText ${LANG_SIMPCHINESE} "由随 Windows 启动的服务校时，配置在 %ProgramData%\Lumochron\Set.ini（仅限为所有用户安装）。"
LangString SectionSettingsName ${LANG_ENGLISH} "Settings"
LangString SectionSettingsName ${LANG_SIMPCHINESE} "配置"
LangString SectionSettingsText ${LANG_ENGLISH} "Also remove the settings and the card list (Set.ini)."
LangString SectionSettingsText ${LANG_SIMPCHINESE} "同时删除配置和控制卡列表（Set.ini）。"
LangString CommandLineLink ${LANG_ENGLISH} "Lumochron command line"
LangString CommandLineLink ${LANG_SIMPCHINESE} "Lumochron 命令行"
LangString ServiceFailed ${LANG_ENGLISH} "The service could not be installed."
LangString ServiceFailed ${LANG_SIMPCHINESE} "无法安装服务。"

Section "!$(SectionProgramsName)" SectionPrograms
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${STAGE}\lumochron-cli.exe"
!ifdef DESKTOP
    File "${STAGE}\lumochron.exe"
!endif
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENCE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
!ifdef DESKTOP
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\lumochron.exe"
!endif
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(CommandLineLink).lnk" "$SYSDIR\cmd.exe" \
        '/k "$INSTDIR\lumochron-cli.exe" --help' "$INSTDIR\lumochron-cli.exe"

    WriteRegStr SHCTX "${PRODUCT_KEY}" "InstallMode" $MultiUser.InstallMode
    WriteRegStr SHCTX "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
        '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The service reads the machine's Set.ini, which the command line makes when it is
; missing, and is started at once.
Section /o "$(SectionServiceName)" SectionService
    ExecWait '"$INSTDIR\lumochron-cli.exe" service install' $0
    ${If} $0 != 0
        DetailPrint "$(ServiceFailed)"
        SetErrors
        Return
    ${EndIf}
    WriteRegDWORD SHCTX "${PRODUCT_KEY}" "Service" 1
    ExecWait '"$SYSDIR\sc.exe" start ${SERVICE}'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionPrograms} $(SectionProgramsText)
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionService} $(SectionServiceText)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Only an install for every user, with administrator rights, can have the service.
Function InstallModeChosen
    ${If} $MultiUser.InstallMode == "AllUsers"
        !insertmacro ClearSectionFlag ${SectionService} ${SF_RO}
    ${Else}
        !insertmacro UnselectSection ${SectionService}
        !insertmacro SetSectionFlag ${SectionService} ${SF_RO}
    ${EndIf}
FunctionEnd

Function .onInit
    !insertmacro MULTIUSER_INIT
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/SERVICE" $R1
    ${IfNot} ${Errors}
    ${AndIf} $MultiUser.InstallMode == "AllUsers"
        !insertmacro SelectSection ${SectionService}
    ${EndIf}
FunctionEnd

Section "un.$(SectionProgramsName)" SectionUninstallPrograms
    SectionIn RO
    ReadRegDWORD $0 SHCTX "${PRODUCT_KEY}" "Service"
    ${If} $0 == 1
        ExecWait '"$INSTDIR\lumochron-cli.exe" service remove'
    ${EndIf}
    Delete "$INSTDIR\lumochron-cli.exe"
    Delete "$INSTDIR\lumochron.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENCE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\$(CommandLineLink).lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DeleteRegKey SHCTX "${PRODUCT_KEY}"
    ; The desktop program's start at log-on (this user's Run value, named after the
    ; program), when it starts this install's program.
    ReadRegStr $0 HKCU "${RUN_KEY}" "lumochron"
    ${If} $0 == "$INSTDIR\lumochron.exe"
        DeleteRegValue HKCU "${RUN_KEY}" "lumochron"
    ${EndIf}

    ; What the programs keep besides the settings: the state of a run, its lock, the
    ; pace of the passes and the cards' history; this user's, and the service's in
    ; the machine's application data and the machine account's profile.
    ${If} $MultiUser.InstallMode == "AllUsers"
        Delete "$APPDATA\${PRODUCT}\run.json"
        Delete "$APPDATA\${PRODUCT}\run.lock"
        RMDir "$APPDATA\${PRODUCT}"
        RMDir /r "$SYSDIR\config\systemprofile\AppData\Local\${PRODUCT}"
    ${EndIf}
    SetShellVarContext current
    RMDir /r "$LOCALAPPDATA\${PRODUCT}"
    Call un.KeepInstallContext
SectionEnd

Section /o "un.$(SectionSettingsName)" SectionUninstallSettings
    ${If} $MultiUser.InstallMode == "AllUsers"
        Delete "$APPDATA\${PRODUCT}\Set.ini"
        RMDir "$APPDATA\${PRODUCT}"
    ${EndIf}
    SetShellVarContext current
    Delete "$APPDATA\${PRODUCT}\Set.ini"
    RMDir "$APPDATA\${PRODUCT}"
    Call un.KeepInstallContext
SectionEnd

; The folders of the install's own mode again ($APPDATA the machine's for every user).
Function un.KeepInstallContext
    ${If} $MultiUser.InstallMode == "AllUsers"
        SetShellVarContext all
    ${EndIf}
FunctionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionUninstallSettings} $(SectionSettingsText)
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/SETTINGS" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SectionUninstallSettings}
    ${EndIf}
FunctionEnd
