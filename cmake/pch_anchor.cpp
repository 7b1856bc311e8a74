// Compiled only to build the precompiled header of the test programs.
