// Decoder stage: the source MP3 as signed 32-bit PCM into g_pDecoderRing, on the worker thread.
#include "ConversionTask.h"
#include "ConvRunState.h"
#include "Mpg123Support.h"

#include <mpg123.h>

#include <cstdint>
#include <string>

namespace {

// How far the decoder looks for the next frame after damage before it gives up (libmpg123's
// own limit of 1024 bytes stops at the first few kilobytes of garbage).
const long kResyncLimit = 1024 * 1024;

void PostMpg123Trouble(CConvRunState* run, mpg123_handle* mh)
{
    run->PostLog(Mpg123TroubleText(mh), LOG_ERROR);
}

}  // namespace

BOOL CheckSourceFile(const CString& path, UINT openFlags)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, openFlags, &error)) {
        if (g_pConvProg) g_pConvProg->PostLog(FileOpenErrorText(DWORD(error.m_lOsError)), LOG_ERROR);
        return FALSE;
    }
    file.Close();
    return TRUE;
}

BOOL CConversionTask::DecodeToRing()
{
    CConvRunState* run = g_pConvProg;
    mpg123_handle* mh = reinterpret_cast<mpg123_handle*>(g_hDecoder);

    mpg123_param(mh, MPG123_RESYNC_LIMIT, kResyncLimit, 0.0);
    mpg123_format_none(mh);
    if (mpg123_format(mh, m_nSrcRate, m_nSrcChannels, MPG123_ENC_SIGNED_32) != MPG123_OK ||
        mpg123_format_support(mh, m_nSrcRate, MPG123_ENC_SIGNED_32) == 0) {
        run->PostLog(L"Invalid Format!", LOG_ERROR);
        return FALSE;
    }
    CMpg123File source;
    if (!source.Open(mh, m_strSource)) {
        run->PostLog(source.ErrorText(), LOG_ERROR);
        return FALSE;
    }
    // Anything that isn't MP3 at the asked format fails here, before a sample reaches the ring.
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
        PostMpg123Trouble(run, mh);
        return FALSE;
    }

    // Room for the samples of one frame, the most one call hands on.
    const uint32_t blockSamples = uint32_t(mpg123_outblock(mh) / 4);

    const bool limited = m_nCutLength != 0 && run->m_nMode == CONV_MODE_SPLIT;
    int64_t remaining = limited ? int64_t(m_nCutLength) : INT64_MAX;
    if (m_nCutLength != 0 && m_nSrcChannels > 0) {
        if (mpg123_seek_64(mh, int64_t(m_nCutStart / uint64_t(m_nSrcChannels)), SEEK_SET) < 0) {
            PostMpg123Trouble(run, mh);
            return FALSE;
        }
    }

    // Damage is found by the frames' places in the file: each frame should start where the one
    // before it ended. Where the decoder had to skip bytes to find the next frame, the log says
    // where in the audio that happened and how much was skipped, one line for each damaged
    // stretch (skips with fewer than a few good frames between them belong together).
    uint64_t decoded = 0;  // interleaved samples handed on so far
    int64_t nextFramePos = -1;
    int64_t skipped = 0;     // bytes skipped in the stretch being passed
    uint64_t skippedAt = 0;  // where it began, in samples from the start of the source
    int goodFrames = 0;      // frames since the last skip
    const int kGoodFramesAfterDamage = 8;
    const auto reportSkip = [&] {
        if (!skipped) return;
        const uint64_t perSecond = uint64_t(uint32_t(m_nSrcRate)) * uint64_t(uint32_t(m_nSrcChannels));
        const uint64_t at = perSecond ? skippedAt / perSecond : 0;
        CString line;
        line.Format(L"Skipped %lld bytes of damaged data at %02u:%02u:%02u of %s.", (long long)skipped,
                    unsigned(at / 3600), unsigned(at / 60 % 60), unsigned(at % 60), (LPCWSTR)m_strSource);
        run->PostLog(line, LOG_INFO);
        skipped = 0;
    };

    BOOL result = TRUE;
    while (run->IsRunning() && (!limited || remaining > 0)) {
        if (g_pDecoderRing->Free() < blockSamples) {
            if (EncoderGone()) break;  // waiting for room that will never come
            Sleep(1);
            continue;
        }
        // One frame at a time, so that its place in the file is known with its samples.
        unsigned char* audio = nullptr;
        size_t done = 0;
        const int rc = mpg123_decode_frame(mh, nullptr, &audio, &done);
        if (rc == MPG123_OK) {
            const int64_t pos = mpg123_framepos_64(mh);
            mpg123_frameinfo info;
            if (pos >= 0 && mpg123_info(mh, &info) == MPG123_OK) {
                if (nextFramePos >= 0 && pos != nextFramePos) {
                    if (pos > nextFramePos) {
                        if (!skipped) skippedAt = m_nCutStart + decoded;
                        skipped += pos - nextFramePos;
                    }
                    goodFrames = 0;
                } else if (skipped && ++goodFrames >= kGoodFramesAfterDamage) {
                    reportSkip();
                }
                nextFramePos = pos + info.framesize;
                // The reader checks that the stream goes on there (see CMpg123File).
                unsigned char head[4] = {};
                const bool known = source.ReadAt(pos, head, 4) == 4;
                source.ExpectFrameAt(known ? nextFramePos : -1, CMpegFrameHeader::From(head), kResyncLimit);
            } else {
                nextFramePos = -1;
            }
            const uint32_t n = uint32_t(done / 4);
            g_pDecoderRing->Write(reinterpret_cast<const int32_t*>(audio), n);
            if (limited) remaining -= n;
            decoded += n;
            continue;
        }
        if (rc != MPG123_DONE) {
            // A damaged stream or a format change: stop rather than hand on a short file as done.
            CString line;
            line.Format(L"An error occurred while decoding %s", (LPCWSTR)m_strSource);
            run->Fail(line);
            result = FALSE;
        }
        break;
    }
    reportSkip();
    return result;
}
