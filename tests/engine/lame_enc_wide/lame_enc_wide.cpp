// For lame_enc_wide.dll, our encoder library whose only way to the info tag is the wide entry
// point: the 8-bit one refuses every name, so a caller that took it would get no tag.
#include "BladeMP3EncDLL.h"

extern "C" BE_ERR __cdecl beWriteVBRHeaderRefused(LPCSTR)
{
    return BE_ERR_FILE_ACCESS;
}
