// What the main window sets up for the engine at start-up, for programs that run the engine
// without it (tests, the benchmark, development drivers): the decoder library with the decoding
// handle, and the two sample rings. Safe to call more than once; the first call does the work.
#pragma once

void InitEngineGlobals();
