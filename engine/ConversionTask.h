// CConversionTask: one split, cut or join job, and the stages that run it: decoding into the
// decoder ring, the optional rate/channel effects, encoding pieces and writing their tags.
#pragma once
#include <afx.h>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "FileToBeJoin.h"
#include "RingBuffer.h"

namespace TagLib {
class Tag;
namespace ID3v2 { class Tag; }
namespace APE { class Tag; }
}  // namespace TagLib

typedef CArray<CFileToBeJoin, CFileToBeJoin&> CFileToBeJoinArray;

enum { OUTPUT_KIND_MP3 = 2 };
enum { TAG_ID3V1 = 1, TAG_ID3V2 = 2, TAG_APE = 4 };

class CConversionTask {
public:
    CConversionTask();
    CConversionTask(const CConversionTask& other);
    CConversionTask& operator=(const CConversionTask& other);
    ~CConversionTask();

    // Runs the task on the calling (worker) thread; FALSE when it failed.
    BOOL RunTask();
    // Body of the encoder thread: names and encodes the output file(s).
    void EncodePieces();
    // Encodes one output file; FALSE only when the encoder library can't be had.
    BOOL EncodePiece(const CString& path);
    // `piece` counts from 1; in a split into N pieces the N-th takes the rest of the audio.
    BOOL EncodePiece(const CString& path, int piece);
    // Decodes m_strSource into g_pDecoderRing.
    BOOL DecodeToRing();
    // Body of the effects thread: g_pDecoderRing → channels/rate → g_pSoxRing.
    BOOL RunEffectsChain();
    // Writes the source's tag kinds with the task's texts into a finished file.
    BOOL WriteTags(const CString& path);
    BOOL WriteGenericTagFields(TagLib::Tag* tag);
    BOOL WriteId3v2Fields(TagLib::ID3v2::Tag* tag);
    BOOL WriteApeFields(TagLib::APE::Tag* tag);
    // Seconds of output audio in `samples` interleaved output samples (0 without a format).
    float SamplesToSeconds(uint64_t samples) const;
    // True once the encoder of this task has run and ended: nobody reads the rings any more.
    bool EncoderGone() const;

    CString m_strSource;
    int32_t m_nSrcRate;
    int32_t m_nSrcChannels;
    uint8_t m_byTagKinds;
    uint8_t m_byTagsToWrite;
    CFileToBeJoinArray* m_pJoinFiles;  // shared by copies; freed by whoever runs the join
    CString m_strOutput;
    int32_t m_nOutputKind;
    int32_t m_nOutRate;
    int32_t m_nOutChannels;
    uint64_t m_nTotalSamples;
    uint64_t m_nCutStart;   // interleaved source samples
    uint64_t m_nCutLength;  // interleaved source samples; 0 = no cut
    double m_dRateRatio;
    int32_t m_bNeedEffects;
    std::atomic<int32_t> m_bDecoding;
    std::atomic<int32_t> m_bEncoding;
    std::atomic<int32_t> m_bEffecting;
    std::atomic<int32_t> m_bJoinFileDecoding;
    CSampleRing* m_pRing;
    CString m_strArtist;
    CString m_strAlbumArtist;
    CString m_strAlbum;
    CString m_strTrack;
    CString m_strTitle;
    CString m_strGenre;
    CString m_strDate;
    CString m_strComment;

private:
    std::atomic<bool> m_bEncoderStarted;  // this task's encoder thread was started

    void CopyFrom(const CConversionTask& other);
    // After the last piece: an information line when the source held clearly less audio than
    // its probe promised (the bars then go on to the task's end).
    void ReportShortSource();
    // A cut that found no audio in its section: an error line, and the run stops.
    void ReportNothingToCut();
    BOOL StartStageThread(AFX_THREADPROC entry, BOOL encoder);
    friend UINT EffectsThread(LPVOID task);
};

UINT EncoderThread(LPVOID task);
UINT EffectsThread(LPVOID task);

// Opens the file as a check; posts "File Error: %s" when it can't be opened.
BOOL CheckSourceFile(const CString& path, UINT openFlags);
// The first "%s (%d)%s" variant of `path`, counting from 2, that names nothing existing.
CString MakeUniqueName(const CString& path);
// Creates a folder and its missing parents, at any depth. FALSE when it can't.
BOOL CreateFolderTree(const wchar_t* path);

// The task being run now, and the flag that tells the effects stage that input is still coming.
extern CConversionTask* g_pCurrentTask;
extern std::atomic<int32_t>* g_pDecoderBusy;

struct mpg123_handle_struct;
// The decoder handle, created and deleted by the main window.
extern mpg123_handle_struct* g_hDecoder;

// The encoder library's file name (tests point it elsewhere).
extern const wchar_t* g_pszEncoderLibrary;
// How the encoder writes its output file (fwrite; tests put a failing writer here).
extern size_t (*g_pfnWriteOutput)(const void* data, size_t size, size_t count, FILE* file);
// The product text written as the encoder of every output file.
extern const wchar_t* const g_pszProductText;
