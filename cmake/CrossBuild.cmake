# CLI11 and nlohmann-json for a cross build. The host's CMake packages of both name
# /usr/include as their include folder, and a cross compiler that searches it meets the
# host's C library headers in place of its own; their headers alone, copied into the
# build tree, are all that either library is.
set(lumo_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(COPY /usr/include/CLI /usr/include/nlohmann DESTINATION ${lumo_host_headers})

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${lumo_host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${lumo_host_headers})

# The tests of a cross build: GoogleTest built from Debian's sources with the cross
# compiler (it names its targets as its CMake package does: GTest::gtest,
# GTest::gtest_main), and under Wine each test program in a Wine prefix and server
# of its own, laid over one made ready once (scripts/wine-prefix) in this tree.
macro(lumo_cross_tests)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest's own sources are not the project's: no unity batches.
    set_target_properties(gtest gtest_main PROPERTIES UNITY_BUILD OFF)

    set(LUMO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix
        ${LUMO_WINE_PREFIX})
    add_custom_command(OUTPUT ${LUMO_WINE_PREFIX}/system.reg
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix ${LUMO_WINE_PREFIX}
        COMMENT "Making a Wine prefix ready for the tests")
    add_custom_target(wine_prefix ALL DEPENDS ${LUMO_WINE_PREFIX}/system.reg)
endmacro()
