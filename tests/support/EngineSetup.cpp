/*
 * Sets up, once per process, the mpg123 library, a quiet decoding handle in g_hDecoder, and the
 * two CSampleRing globals.
 */
#include "EngineSetup.h"

#include <mpg123.h>

#include "ConversionTask.h"

void InitEngineGlobals()
{
    static const bool done = [] {
        mpg123_init();
        int err = 0;
        g_hDecoder = reinterpret_cast<mpg123_handle_struct*>(mpg123_new(nullptr, &err));
        mpg123_param(reinterpret_cast<mpg123_handle*>(g_hDecoder), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        g_pDecoderRing = new CSampleRing;
        g_pSoxRing = new CSampleRing;
        return true;
    }();
    (void)done;
}
