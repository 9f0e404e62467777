// Encoder stage: one output file from the task's ring through lame_enc.dll, on the encoder thread.
#include "ConversionTask.h"
#include "ConvRunState.h"
#include "Settings.h"
#include "TextConvert.h"

#include "BladeMP3EncDLL.h"

#include <cstdint>
#include <cstdio>
#include <memory>

const wchar_t* g_pszEncoderLibrary = L"lame_enc.dll";
size_t (*g_pfnWriteOutput)(const void*, size_t, size_t, FILE*) = std::fwrite;

namespace {

struct EncoderApi {
    BEINITSTREAM initStream = nullptr;
    BEENCODECHUNKFLOATS16NI encodeChunk = nullptr;
    BEDEINITSTREAM deinitStream = nullptr;
    BECLOSESTREAM closeStream = nullptr;
    BEWRITEVBRHEADER writeVbrHeader = nullptr;
    BEWRITEINFOTAG writeInfoTag = nullptr;
    BEWRITEINFOTAGW writeInfoTagW = nullptr;
};

// The encoder stream of one piece. Whatever way the piece ends (an error, an exception, a
// cancel), the stream is closed once and released: a stream that was closed after its flush waits
// in the library for the tag call, which an empty name turns into a plain release.
class StreamHolder {
public:
    explicit StreamHolder(const EncoderApi& api) : m_api(api) {}
    ~StreamHolder() { Release(); }
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    HBE_STREAM m_handle = 0;
    bool m_bOpen = false;        // beCloseStream is still due
    bool m_bTagPending = false;  // closed after the flush: the tag call is still due

    void Close()
    {
        if (m_bOpen) {
            m_bOpen = false;
            m_api.closeStream(m_handle);
        }
    }
    void Release()
    {
        Close();
        if (m_bTagPending) {
            m_bTagPending = false;
            if (m_api.writeInfoTagW)
                m_api.writeInfoTagW(m_handle, nullptr);
            else if (m_api.writeInfoTag)
                m_api.writeInfoTag(m_handle, nullptr);
        }
    }

private:
    const EncoderApi& m_api;
};

// The output file of one piece, closed on every way out.
class OutputFile {
public:
    ~OutputFile()
    {
        if (m_file) fclose(m_file);
    }
    FILE* m_file = nullptr;
    // Closes the file; false when the last buffered bytes could not be written.
    bool Close()
    {
        FILE* f = m_file;
        m_file = nullptr;
        return !f || fclose(f) == 0;
    }
};


DWORD ModeFor(int outChannels)
{
    if (outChannels == 1) return BE_MP3_MODE_MONO;
    switch (g_nLameChannel) {
    case 2: return BE_MP3_MODE_STEREO;
    case 4: return BE_MP3_MODE_DUALCHANNEL;
    default: return BE_MP3_MODE_JSTEREO;  // automatic, mono (stereo output), joint, out of range
    }
}

float Percent(uint64_t done, uint64_t total)
{
    return total ? float(double(done) * 100.0 / double(total)) : 0.0f;
}

// The 8-bit form of `path` that names the same file: the exact ANSI form, else the short (8.3)
// path when that has one. Null when neither exists.
char* NarrowPathFor(const CString& path)
{
    if (char* exact = WideToAnsiExactDup(path)) return exact;
    const DWORD n = GetShortPathNameW(path, nullptr, 0);
    if (n == 0) return nullptr;
    std::unique_ptr<wchar_t[]> shortPath(new wchar_t[n]);
    if (GetShortPathNameW(path, shortPath.get(), n) == 0) return nullptr;
    return WideToAnsiExactDup(shortPath.get());
}

}  // namespace

BOOL CConversionTask::EncodePiece(const CString& path)
{
    return EncodePiece(path, 1);
}

BOOL CConversionTask::EncodePiece(const CString& path, int piece)
{
    CConvRunState* run = g_pConvProg;

    HMODULE lib = LoadLibraryW(g_pszEncoderLibrary);
    if (!lib) {
        // Every further piece would fail the same way: stop the run and say so once.
        run->Fail(L"Error loading lame_enc.dll");
        run->ShowErrorBox(L"Error Loading Lame_enc.dll");
        return FALSE;
    }
    EncoderApi api;
    api.initStream = BeGetProc<BEINITSTREAM>(lib, TEXT_BEINITSTREAM);
    api.encodeChunk = BeGetProc<BEENCODECHUNKFLOATS16NI>(lib, TEXT_BEENCODECHUNKFLOATS16NI);
    api.deinitStream = BeGetProc<BEDEINITSTREAM>(lib, TEXT_BEDEINITSTREAM);
    api.closeStream = BeGetProc<BECLOSESTREAM>(lib, TEXT_BECLOSESTREAM);
    api.writeVbrHeader = BeGetProc<BEWRITEVBRHEADER>(lib, TEXT_BEWRITEVBRHEADER);
    api.writeInfoTag = BeGetProc<BEWRITEINFOTAG>(lib, TEXT_BEWRITEINFOTAG);
    api.writeInfoTagW = BeGetProc<BEWRITEINFOTAGW>(lib, TEXT_BEWRITEINFOTAGW);
    if (!api.initStream || !api.encodeChunk || !api.deinitStream || !api.closeStream || !api.writeVbrHeader) {
        run->Fail(L"Unable to get LAME interfaces");
        run->ShowErrorBox(L"Unable to Get LAME Interfaces");
        return FALSE;
    }

    BE_CONFIG config;
    memset(&config, 0, sizeof config);
    config.dwConfig = BE_CONFIG_LAME;
    config.format.LHV1.dwStructVersion = 1;
    config.format.LHV1.dwStructSize = sizeof(BE_CONFIG);
    config.format.LHV1.dwSampleRate = DWORD(m_nOutRate);
    config.format.LHV1.dwReSampleRate = 0;
    config.format.LHV1.nMode = INT(ModeFor(m_nOutChannels));
    const int bitsIndex = g_nLameBits >= 0 && g_nLameBits < BITRATE_COUNT ? g_nLameBits : int(DEFAULT_LAME_BITS);
    config.format.LHV1.dwBitrate = DWORD(g_aBitrates[bitsIndex]);
    config.format.LHV1.dwMaxBitrate = 0;
    config.format.LHV1.nPreset = -1;
    config.format.LHV1.dwMpegVersion = 1;
    config.format.LHV1.bWriteVBRHeader = TRUE;
    config.format.LHV1.bNoRes = TRUE;
    const unsigned q = unsigned(uint16_t(g_nLameQuality));
    config.format.LHV1.nQuality = WORD(((255 - q) << 8) | q);

    OutputFile out;
    if (_wfopen_s(&out.m_file, path, L"w+b") != 0 || !out.m_file) {
        out.m_file = nullptr;
        CString line;
        line.Format(L"Error creating file %s", (LPCWSTR)path);
        run->Fail(line);
        return TRUE;
    }
    StreamHolder stream(api);

    // A piece that does not come to its end is not left behind: a cancelled run keeps only the
    // pieces that were finished, and a failed one leaves no half file.
    const auto discard = [&] {
        stream.Release();
        out.Close();
        if (DeleteFileW(path)) {
            CString line;
            line.Format(L"Removed the unfinished file %s", (LPCWSTR)path);
            run->PostLog(line, LOG_INFO);
        }
        return TRUE;
    };

    try {
        DWORD chunkSamples = 0, mp3BufferSize = 0;
        const BE_ERR initResult = api.initStream(&config, &chunkSamples, &mp3BufferSize, &stream.m_handle);
        stream.m_bOpen = stream.m_handle != 0;
        if (initResult != BE_ERR_SUCCESSFUL || chunkSamples == 0 || mp3BufferSize == 0) {
            CString line;
            line.Format(L"Error opening encoding stream (%lu)", (unsigned long)initResult);
            run->Fail(line);
            return discard();
        }

        const int channels = m_nOutChannels == 2 ? 2 : 1;
        std::unique_ptr<BYTE[]> mp3(new BYTE[mp3BufferSize]);
        std::unique_ptr<int32_t[]> pcm(new int32_t[chunkSamples]);
        const DWORD floatsPerChannel = channels == 2 ? chunkSamples / 2 : chunkSamples;
        std::unique_ptr<float[]> left(new float[floatsPerChannel]);
        std::unique_ptr<float[]> right(channels == 2 ? new float[floatsPerChannel] : nullptr);

        // Piece limits (a join has none). All in 64 bits: long pieces of long files don't wrap.
        const bool split = run->m_nMode == CONV_MODE_SPLIT;
        uint64_t sampleLimit = UINT64_MAX;
        uint64_t byteLimit = 0;  // 0: none
        if (split) {
            const short mode = SplitModeInUse();
            if (m_nCutLength != 0) {
                sampleLimit = m_nTotalSamples;
            } else if (mode == 0) {
                sampleLimit = uint64_t(channels) * uint64_t(SplitLengthInUse()) * uint64_t(uint32_t(m_nOutRate));
            } else if (mode == 2) {
                const uint64_t count = uint64_t(SplitCountInUse());
                // The last piece takes whatever is left, so a run never ends with a sliver of a piece.
                if (uint64_t(piece) < count) {
                    sampleLimit = m_nTotalSamples / count + 1;
                    while (sampleLimit % uint64_t(channels)) ++sampleLimit;
                }
            } else {
                byteLimit = uint64_t(SplitSizeInUse() * 1048576.0);
                if (byteLimit == 0) byteLimit = 1;
            }
        }

        // Writes the encoder's output; a short write stops the run with one error line.
        const auto write = [&](DWORD bytes) {
            if (bytes == 0 || g_pfnWriteOutput(mp3.get(), 1, bytes, out.m_file) == bytes) return true;
            run->Fail(L"Output file write error");
            return false;
        };

        uint64_t bytesWritten = 0;
        uint64_t left64 = sampleLimit;
        DWORD lastReport = GetTickCount();
        bool complete = false;  // the piece came to its end (not stopped by the run)

        while (run->IsRunning()) {
            if (run->m_bPaused.load()) {
                Sleep(100);
                continue;
            }
            const DWORD now = GetTickCount();
            if (now - lastReport > 100) {
                lastReport = now;
                run->PostProgress(Percent(run->m_nTaskDoneSamples.load(), m_nTotalSamples),
                                  Percent(run->m_nDoneSamples.load(), run->m_nRunTotalSamples.load()), FALSE);
            }
            if (byteLimit && bytesWritten >= byteLimit) {
                complete = true;
                break;
            }

            // Look at the producers before the ring: once they are idle, what's readable is final.
            const bool producing = m_bDecoding.load() || m_bEffecting.load();
            const uint32_t readable = m_pRing->Readable();
            uint32_t want;
            bool lastChunk = false;
            if (split) {
                want = left64 < chunkSamples ? uint32_t(left64) : chunkSamples;
                if (readable < want && producing) {
                    Sleep(1);
                    continue;
                }
            } else if (readable < chunkSamples) {
                if (producing) {
                    Sleep(1);
                    continue;
                }
                lastChunk = true;
                want = readable;
            } else {
                want = chunkSamples;
            }

            const uint32_t n = m_pRing->Read(pcm.get(), want);
            const float scale = 1.0f / 65536.0f;
            DWORD bytes = 0;
            BE_ERR r;
            if (channels == 1) {
                for (uint32_t i = 0; i < n; ++i) left[i] = float(pcm[i]) * scale;
                r = api.encodeChunk(stream.m_handle, n, left.get(), nullptr, mp3.get(), &bytes);
            } else {
                const uint32_t frames = n / 2;
                for (uint32_t i = 0; i < frames; ++i) {
                    left[i] = float(pcm[2 * i]) * scale;
                    right[i] = float(pcm[2 * i + 1]) * scale;
                }
                r = api.encodeChunk(stream.m_handle, frames, left.get(), right.get(), mp3.get(), &bytes);
            }
            if (r != BE_ERR_SUCCESSFUL) {
                stream.Close();
                CString line;
                line.Format(L"beEncodeChunk() failed (%lu)", (unsigned long)r);
                run->Fail(line);
                return discard();
            }
            if (!write(bytes)) return discard();
            bytesWritten += bytes;
            left64 -= n;
            run->m_nTaskDoneSamples += n;
            run->m_nDoneSamples += n;
            const float seconds = SamplesToSeconds(n);
            AtomicAdd(run->m_fAudioSeconds, seconds);
            AtomicAdd(run->m_fTaskAudioSeconds, seconds);
            if (n == 0 || lastChunk) {
                complete = true;
                break;
            }
        }
        if (!complete) return discard();

        DWORD bytes = 0;
        const BE_ERR r = api.deinitStream(stream.m_handle, mp3.get(), &bytes);
        if (r != BE_ERR_SUCCESSFUL) {
            stream.Close();
            CString line;
            line.Format(L"beExitStream failed (%lu)", (unsigned long)r);
            run->Fail(line);
            return discard();
        }
        if (!write(bytes)) return discard();
        stream.Close();
        stream.m_bTagPending = true;
        if (!out.Close()) {
            run->Fail(L"Output file write error");
            return discard();
        }

        // The info tag (encoder delay and padding, so that the pieces add up to the source). The
        // wide entry point takes any name; a library without it gets the 8-bit name, but never a
        // best-fit look-alike, which could name (and overwrite the start of) some other file.
        BE_ERR tagResult = BE_ERR_SUCCESSFUL;
        if (api.writeInfoTagW) {
            stream.m_bTagPending = false;
            tagResult = api.writeInfoTagW(stream.m_handle, path);
        } else if (char* narrow = NarrowPathFor(path)) {
            stream.m_bTagPending = false;
            tagResult = api.writeInfoTag ? api.writeInfoTag(stream.m_handle, narrow) : api.writeVbrHeader(narrow);
            delete[] narrow;
        } else {
            stream.Release();
            CString line;
            line.Format(L"No info tag written to %s: the name has no 8-bit form", (LPCWSTR)path);
            run->PostLog(line, LOG_INFO);
        }
        if (tagResult != BE_ERR_SUCCESSFUL) {
            CString line;
            line.Format(L"Error writing info tag to %s (%lu)", (LPCWSTR)path, (unsigned long)tagResult);
            run->Fail(line);
            return discard();
        }
    } catch (...) {
        CString line;
        line.Format(L"An error occurred while encoding %s", (LPCWSTR)m_strOutput);
        run->Fail(line);
        return discard();
    }

    if (m_nOutputKind == OUTPUT_KIND_MP3) WriteTags(path);
    run->PostProgress(Percent(run->m_nTaskDoneSamples.load(), m_nTotalSamples),
                      Percent(run->m_nDoneSamples.load(), run->m_nRunTotalSamples.load()), TRUE);
    return TRUE;
}
