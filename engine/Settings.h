// The user's settings as process-wide values: loaded from and saved to the settings file, read
// by the dialogs and by the conversion engine.
#pragma once
#include <afx.h>

extern BOOL g_bSameAsSrc;        // 1: pieces go next to their source; 0: into g_strDesDir
extern short g_nSplitMode;       // 0 by playing time, 1 by size, 2 into g_nSplitCount pieces
extern int g_nSplitLength;       // piece length in seconds (mode 0)
extern short g_nSplitCount;      // number of pieces (mode 2)
extern short g_nTickFreq;        // seconds between the cut-section slider's ticks
extern short g_nLameBits;        // index into g_aBitrates
extern short g_nLameChannel;     // 0 automatic, 1 mono, 2 stereo, 3 joint stereo, 4 dual channel
extern short g_nFreq;            // 0 automatic, else index into g_aSampleRates
extern CString g_strDesDir;      // split and cut output folder
extern CString g_strDesDir2;     // join output folder
extern CString g_strLastDir;     // folder selected when the program last closed
extern double g_dSplitSize;      // piece size in MB (mode 1)
extern short g_nJoinLoc;         // join output: 0 ask each time, 1 g_strDesDir2 + g_strJoinName
extern CString g_strJoinName;    // default join file name without extension

extern short g_nLameQuality;     // encoder quality, fixed

enum { SAMPLE_RATE_COUNT = 10, BITRATE_COUNT = 17 };
extern const int g_aSampleRates[SAMPLE_RATE_COUNT];   // Hz; index 0 = automatic (no rate)
extern const short g_aBitrates[BITRATE_COUNT];        // kbit/s

// Defaults the engine falls back to when a value is out of range.
enum {
    DEFAULT_SPLIT_LENGTH = 60,
    DEFAULT_SPLIT_COUNT = 2,
    DEFAULT_LAME_BITS = 11,
    MAX_SPLIT_LENGTH = 86400,
    MAX_SPLIT_COUNT = 10000,
};

// The values as a run uses them. A hand-edited settings file can hold anything the loading takes
// as it stands; these bring such values back to something that makes sense (the default, or the
// nearest bound) without changing what is stored.
short SplitModeInUse();     // 0..2; anything else splits by playing time
int SplitLengthInUse();     // 1..86400 seconds; below 1 the default
int SplitCountInUse();      // 2..10000
double SplitSizeInUse();    // 0.001..4096 MB; not a number (or not above 0) the default
short JoinLocInUse();       // 0 or 1
