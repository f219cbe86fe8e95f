// Compiles the precompiled header of Qt's headers that the desktop program's tests share.
