// Compiles the precompiled header that the test executables share (cmake/build_speed.cmake).
