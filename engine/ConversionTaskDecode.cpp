// Decoder stage: the source MP3 as signed 32-bit PCM into g_pDecoderRing, on the worker thread.
#include "ConversionTask.h"
#include "ConvRunState.h"
#include "Mpg123File.h"
#include "Mpg123Support.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Frames since the last damage before a damaged stretch counts as passed and is logged.
const int kGoodFramesAfterDamage = 8;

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

    mpg123_param(mh, MPG123_RESYNC_LIMIT, kDamageLimit, 0.0);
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
    // Interleaved samples decoded before the cut start that the seek could not pass over.
    uint64_t toDrop = 0;
    if (m_nCutLength != 0 && m_nSrcChannels > 0) {
        const long long drop = source.SeekToSample((long long)(m_nCutStart / uint64_t(m_nSrcChannels)));
        if (drop < 0) {
            PostMpg123Trouble(run, mh);
            return FALSE;
        }
        toDrop = uint64_t(drop) * uint64_t(m_nSrcChannels);
    }

    // Once the stream is under way, the reader finds damage (see CMpg123File): it blanks what lies
    // before the next frame the stream confirms, and gives up itself after kDamageLimit bytes of
    // damage. libmpg123 then only resynchronises through blanked bytes, which may hold large tags
    // as well, so its own limit no longer applies.
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0.0);
    // The log says where in the audio damage was passed over and how much, one line for each
    // damaged stretch (damage with fewer than a few good frames between belongs together).
    uint64_t decoded = 0;  // interleaved samples handed on so far
    int64_t skipped = 0;     // bytes skipped in the stretch being passed
    uint64_t skippedAt = 0;  // where it began, in samples from the start of the source
    int goodFrames = 0;      // frames since the last skip
    // "hh:mm:ss" of a place in the audio, in samples from the start of the source.
    const auto timeAt = [&](uint64_t samples) {
        const uint64_t perSecond = uint64_t(uint32_t(m_nSrcRate)) * uint64_t(uint32_t(m_nSrcChannels));
        const uint64_t at = perSecond ? samples / perSecond : 0;
        CString text;
        text.Format(L"%02u:%02u:%02u", unsigned(at / 3600), unsigned(at / 60 % 60), unsigned(at % 60));
        return text;
    };
    const auto reportSkip = [&] {
        if (!skipped) return;
        CString line;
        line.Format(L"Skipped %lld bytes of damaged data at %s of %s.", (long long)skipped, (LPCWSTR)timeAt(skippedAt),
                    (LPCWSTR)m_strSource);
        run->PostLog(line, LOG_INFO);
        skipped = 0;
    };
    // Adds the damage the reader passed over to the stretch being passed; whether there was any.
    const auto takeDamage = [&] {
        const long long damaged = source.TakeDamagedBytes();
        if (damaged && !skipped) skippedAt = m_nCutStart + decoded;
        skipped += damaged;
        return damaged != 0;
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
            source.ExpectNextFrame();
            if (takeDamage()) {
                goodFrames = 0;
            } else if (skipped && ++goodFrames >= kGoodFramesAfterDamage) {
                reportSkip();
            }
            uint32_t n = uint32_t(done / 4);
            const int32_t* samples = reinterpret_cast<const int32_t*>(audio);
            if (toDrop) {
                const uint32_t dropped = uint32_t(std::min<uint64_t>(toDrop, n));
                samples += dropped;
                n -= dropped;
                toDrop -= dropped;
            }
            g_pDecoderRing->Write(samples, n);
            if (limited) remaining -= n;
            decoded += n;
            continue;
        }
        // The output format is fixed, so a new format only means the frame is decoded next time.
        if (rc == MPG123_NEW_FORMAT) continue;
        if (rc != MPG123_DONE || source.GaveUp()) {
            // A damaged stream: stop rather than hand on a short file as done, and say where.
            CString line;
            if (source.GaveUp()) {
                takeDamage();  // the stretch given up in, with the damage just before it
                line.Format(L"An error occurred while decoding %s: more than %ld MB of damaged data at %s.",
                            (LPCWSTR)m_strSource, kDamageLimit / (1024 * 1024), (LPCWSTR)timeAt(skippedAt));
                skipped = 0;
            } else {
                line.Format(L"An error occurred while decoding %s at %s.", (LPCWSTR)m_strSource,
                            (LPCWSTR)timeAt(m_nCutStart + decoded));
            }
            run->Fail(line);
            result = FALSE;
        }
        break;
    }
    // Damage after the last frame shows only now.
    takeDamage();
    reportSkip();
    return result;
}
