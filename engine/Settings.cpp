#include "Settings.h"

BOOL g_bSameAsSrc = 0;
short g_nSplitMode = 0;
int g_nSplitLength = DEFAULT_SPLIT_LENGTH;
short g_nSplitCount = DEFAULT_SPLIT_COUNT;
short g_nTickFreq = 10;
short g_nLameBits = DEFAULT_LAME_BITS;
short g_nLameChannel = 0;
short g_nFreq = 0;
CString g_strDesDir = L".\\Output\\";  // replaced by the music folder at start-up
CString g_strDesDir2 = L".\\Output\\";
CString g_strLastDir;
double g_dSplitSize = 1.0;
short g_nJoinLoc = 1;
CString g_strJoinName = L"Untitled";

short g_nLameQuality = 9;

const int g_aSampleRates[SAMPLE_RATE_COUNT] = {0, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
const short g_aBitrates[BITRATE_COUNT] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
