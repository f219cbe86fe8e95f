# Runs at install time, when the prefix is known (cpack installs to /usr, a build
# may be installed anywhere): the systemd units name the installed lumochron-cli and
# settings file, and the system service's Set.ini goes to the prefix's etc (/etc
# for /usr, as GNUInstallDirs has it).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(LUMO_SYSCONFDIR /etc)
else()
    set(LUMO_SYSCONFDIR ${CMAKE_INSTALL_PREFIX}/etc)
endif()
set(LUMO_BINDIR ${CMAKE_INSTALL_PREFIX}/bin)
foreach(manager system user)
    configure_file(${LUMO_PACKAGE_SOURCE}/systemd/${manager}/lumochron.service.in
        ${LUMO_PACKAGE_BINARY}/systemd/${manager}/lumochron.service @ONLY)
    file(INSTALL ${LUMO_PACKAGE_BINARY}/systemd/${manager}/lumochron.service
        DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/${manager})
endforeach()
file(INSTALL ${LUMO_PACKAGE_SOURCE}/Set.ini DESTINATION ${LUMO_SYSCONFDIR}/lumochron)
