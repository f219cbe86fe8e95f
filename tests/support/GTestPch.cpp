// Compiles the precompiled GoogleTest header that the unit tests share.
