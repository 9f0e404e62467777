// The BladeEnc-style interface of lame_enc.dll: the configuration record, result codes, stream
// handle and the entry points, shared by the DLL and by the engine, which loads the DLL at run time
// and looks the entry points up by the names below.
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Configuration kinds (BE_CONFIG::dwConfig). Only the LAME form is accepted by our DLL.
#define BE_CONFIG_MP3 0
#define BE_CONFIG_LAME 256

// Result codes.
typedef unsigned long BE_ERR;
#define BE_ERR_SUCCESSFUL 0x00000000UL
#define BE_ERR_INVALID_FORMAT 0x00000001UL
#define BE_ERR_INVALID_FORMAT_PARAMETERS 0x00000002UL
#define BE_ERR_NO_MORE_HANDLES 0x00000003UL
#define BE_ERR_INVALID_HANDLE 0x00000004UL
#define BE_ERR_BUFFER_TOO_SMALL 0x00000005UL
// Our addition: the file named for the info tag could not be read or written, or its first frame
// is not the blank frame the stream left for the tag.
#define BE_ERR_FILE_ACCESS 0x00000100UL

// Channel modes (LHV1::nMode; mp3::byMode).
#define BE_MP3_MODE_STEREO 0
#define BE_MP3_MODE_JSTEREO 1
#define BE_MP3_MODE_DUALCHANNEL 2
#define BE_MP3_MODE_MONO 3

// LHV1::dwMpegVersion.
#define MPEG1 1
#define MPEG2 0

#define CURRENT_STRUCT_VERSION 1
#define CURRENT_STRUCT_SIZE (sizeof(BE_CONFIG))

// A stream handle is 32 bits wide on every platform; it is a key into the DLL's handle table,
// never a pointer.
typedef unsigned long HBE_STREAM;
typedef HBE_STREAM* PHBE_STREAM;

typedef enum {
    VBR_METHOD_NONE = -1,
    VBR_METHOD_DEFAULT = 0,
    VBR_METHOD_OLD = 1,
    VBR_METHOD_NEW = 2,
    VBR_METHOD_MTRH = 3,
    VBR_METHOD_ABR = 4
} VBRMETHOD;

typedef enum {
    LQP_NOPRESET = -1,
    LQP_NORMAL_QUALITY = 0,
    LQP_LOW_QUALITY = 1,
    LQP_HIGH_QUALITY = 2,
    LQP_VOICE_QUALITY = 3,
    LQP_R3MIX = 4,
    LQP_VERYHIGH_QUALITY = 5,
    LQP_STANDARD = 6,
    LQP_FAST_STANDARD = 7,
    LQP_EXTREME = 8,
    LQP_FAST_EXTREME = 9,
    LQP_INSANE = 10,
    LQP_ABR = 11,
    LQP_CBR = 12
} LAME_QUALITY_PRESET;

#pragma pack(push, 1)
typedef struct {
    DWORD dwConfig;  // BE_CONFIG_LAME
    union {
        struct {
            DWORD dwSampleRate;
            BYTE byMode;
            WORD wBitrate;
            BOOL bPrivate;
            BOOL bCRC;
            BOOL bCopyright;
            BOOL bOriginal;
        } mp3;
        struct {
            // Record information
            DWORD dwStructVersion;  // CURRENT_STRUCT_VERSION
            DWORD dwStructSize;     // sizeof(BE_CONFIG)
            // Basic encoder settings
            DWORD dwSampleRate;    // input rate in Hz
            DWORD dwReSampleRate;  // output rate in Hz, 0 = the input rate
            LONG nMode;            // BE_MP3_MODE_*; mono takes one input channel, the others two
            DWORD dwBitrate;       // CBR bit rate in kbit/s
            DWORD dwMaxBitrate;    // VBR only
            LONG nPreset;          // LAME_QUALITY_PRESET
            DWORD dwMpegVersion;   // MPEG1 or MPEG2
            DWORD dwPsyModel;
            DWORD dwEmphasis;  // 0..3
            // Bit stream flags
            BOOL bPrivate;
            BOOL bCRC;
            BOOL bCopyright;
            BOOL bOriginal;
            // VBR and info tag
            BOOL bWriteVBRHeader;  // leave a frame for the info tag; close then keeps the stream
            BOOL bEnableVBR;
            INT nVBRQuality;
            DWORD dwVbrAbr_bps;
            VBRMETHOD nVbrMethod;
            BOOL bNoRes;  // no bit reservoir
            // Miscellaneous
            BOOL bStrictIso;
            WORD nQuality;  // ((255 - q) << 8) | q with q 0 (best) .. 9 (fastest)
            // Reserved, zero; makes the record 331 bytes
            BYTE btReserved[255 - 4 * sizeof(DWORD) - sizeof(WORD)];
        } LHV1;
        struct {
            DWORD dwSampleRate;
            BYTE byMode;
            WORD wBitrate;
            BYTE byEncodingMethod;
        } aac;
    } format;
} BE_CONFIG, *PBE_CONFIG;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(BE_CONFIG) == 331, "BE_CONFIG must keep its published size");
static_assert(sizeof(HBE_STREAM) == 4, "stream handles are 32 bits wide");
#else
_Static_assert(sizeof(BE_CONFIG) == 331, "BE_CONFIG must keep its published size");
_Static_assert(sizeof(HBE_STREAM) == 4, "stream handles are 32 bits wide");
#endif

// Entry point types, for GetProcAddress.
//
// beInitStream: opens a stream. *dwSamples is the chunk size in samples of all channels together,
// *dwMP3Buffer the output buffer size in bytes that every call below needs. Rates 8000 to 48000 Hz;
// bit rates 8 to 320 kbit/s, a bit rate the output rate's MPEG version lacks taking the nearest it
// has (320 at 22050 Hz gives 160); constant bit rate only. Errors leave *phbeStream 0.
typedef BE_ERR(__cdecl* BEINITSTREAM)(PBE_CONFIG pbeConfig, PDWORD dwSamples, PDWORD dwMP3Buffer,
                                      PHBE_STREAM phbeStream);
// beEncodeChunkFloatS16NI: nSamples per channel (at most *dwSamples / channels), left and right in
// separate arrays scaled to the 16-bit range; right may be null for a mono stream.
typedef BE_ERR(__cdecl* BEENCODECHUNKFLOATS16NI)(HBE_STREAM hbeStream, DWORD nSamples, PFLOAT buffer_l,
                                                 PFLOAT buffer_r, PBYTE pOutput, PDWORD pdwOutput);
// beDeinitStream: flushes the last frames into pOutput.
typedef BE_ERR(__cdecl* BEDEINITSTREAM)(HBE_STREAM hbeStream, PBYTE pOutput, PDWORD pdwOutput);
// beCloseStream: ends the stream, once. With bWriteVBRHeader set and the stream flushed, the stream
// stays until beWriteInfoTag (or beWriteVBRHeader) has written the tag; a stream closed without
// the flush (after an encoding error) is released at once.
typedef BE_ERR(__cdecl* BECLOSESTREAM)(HBE_STREAM hbeStream);
// beWriteVBRHeader: as beWriteInfoTag, for the stream this thread closed last.
typedef BE_ERR(__cdecl* BEWRITEVBRHEADER)(LPCSTR lpszFileName);
// beWriteInfoTag: writes the stream's info tag (with encoder delay and padding, so that gapless
// decoders return exactly the samples encoded) into the blank first frame of the file, found after
// a leading ID3v2 tag, then releases the stream. Call it after beDeinitStream and beCloseStream
// (called before the close, it releases the stream and the close then finds no stream). The path is 8-bit text in the ANSI code page. BE_ERR_FILE_ACCESS: the file can't
// be opened or written, or its first frame is not the stream's blank frame (the file is then left
// as it was); the stream is released in these cases too. Without bWriteVBRHeader there is no tag
// and the call only releases the stream. A null or empty path after the close releases the
// stream without writing (BE_ERR_INVALID_FORMAT_PARAMETERS).
typedef BE_ERR(__cdecl* BEWRITEINFOTAG)(HBE_STREAM hbeStream, LPCSTR lpszFileName);

// beWriteInfoTagW: as beWriteInfoTag, with the path as UTF-16 text, so that any file name can be
// given (the 8-bit form of a name outside the ANSI code page names no file, or another one). Our
// library has it; the caller falls back to beWriteInfoTag for libraries without it.
typedef BE_ERR(__cdecl* BEWRITEINFOTAGW)(HBE_STREAM hbeStream, LPCWSTR lpszFileName);

#define TEXT_BEINITSTREAM "beInitStream"
#define TEXT_BEENCODECHUNKFLOATS16NI "beEncodeChunkFloatS16NI"
#define TEXT_BEDEINITSTREAM "beDeinitStream"
#define TEXT_BECLOSESTREAM "beCloseStream"
#define TEXT_BEWRITEVBRHEADER "beWriteVBRHeader"
#define TEXT_BEWRITEINFOTAG "beWriteInfoTag"
#define TEXT_BEWRITEINFOTAGW "beWriteInfoTagW"

#ifdef LAME_ENC_DLL_BUILD
// The exports themselves; callers load the DLL and use the types above.
BE_ERR __cdecl beInitStream(PBE_CONFIG pbeConfig, PDWORD dwSamples, PDWORD dwMP3Buffer, PHBE_STREAM phbeStream);
BE_ERR __cdecl beEncodeChunkFloatS16NI(HBE_STREAM hbeStream, DWORD nSamples, PFLOAT buffer_l, PFLOAT buffer_r,
                                       PBYTE pOutput, PDWORD pdwOutput);
BE_ERR __cdecl beDeinitStream(HBE_STREAM hbeStream, PBYTE pOutput, PDWORD pdwOutput);
BE_ERR __cdecl beCloseStream(HBE_STREAM hbeStream);
BE_ERR __cdecl beWriteVBRHeader(LPCSTR lpszFileName);
BE_ERR __cdecl beWriteInfoTag(HBE_STREAM hbeStream, LPCSTR lpszFileName);
BE_ERR __cdecl beWriteInfoTagW(HBE_STREAM hbeStream, LPCWSTR lpszFileName);
#endif

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// An entry point of the loaded DLL as its type (null when missing), e.g.
// BeGetProc<BEINITSTREAM>(module, TEXT_BEINITSTREAM); the cast goes through void (*)() so that
// GCC's function-type cast warning stays quiet.
template <typename Proc>
inline Proc BeGetProc(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
#endif
