// Compiles the precompiled headers the test targets share (tests/support/CMakeLists.txt).
