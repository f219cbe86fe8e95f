// Compiles the precompiled header of Qt's widgets that the views and their tests share.
