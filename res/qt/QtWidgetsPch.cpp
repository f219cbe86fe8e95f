// Compiles the precompiled header of Qt's headers that the views share.
