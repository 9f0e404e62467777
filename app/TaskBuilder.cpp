/*
 * Turns file-list rows and the encoder's channel and rate choices into CConversionTask objects
 * that split, cut or join files into MP3. Small helpers settle the output channel count and rate,
 * where the automatic modes are taken from the source, then the ratio of output to source samples
 * and the expected output length in whole frames. BuildSplitTask and BuildJoinTask put these
 * together with output names and, for splits, the source's tags. Only CurrentOutputFormat reads
 * the globals, so every other function works on the OutputFormatSettings it is given. Name checks
 * for join outputs and a same-file test follow.
 */
#include "TaskBuilder.h"

#include <cmath>

#include "Settings.h"

namespace {

// Must stay in ascending order: ChooseAutoSampleRate returns the first entry that is not below the
// source rate.
const UINT kStandardRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// Only split tasks get these; BuildJoinTask copies no tags.
void CopyTags(const CFileRecord& r, CConversionTask& t)
{
    t.m_strArtist = r.m_strArtist;
    t.m_strAlbumArtist = r.m_strAlbumArtist;
    t.m_strAlbum = r.m_strAlbum;
    t.m_strTrack = r.m_strTrack;
    t.m_strTitle = r.m_strTitle;
    t.m_strGenre = r.m_strGenre;
    t.m_strDate = r.m_strDate;
    t.m_strComment = r.m_strComment;
}

}  // namespace

OutputFormatSettings CurrentOutputFormat()
{
    OutputFormatSettings s;
    s.nLameChannel = g_nLameChannel;
    s.nFreq = g_nFreq;
    return s;
}

UINT ChooseAutoSampleRate(UINT sourceRate)
{
    // 44100 gives 44100, 46000 gives 48000, 96000 passes every entry and falls through to 48000,
    // and 0 gives 8000.
    for (UINT rate : kStandardRates)
        if (rate >= sourceRate) return rate;
    return 48000;
}

UINT OutputChannels(UINT sourceChannels, const OutputFormatSettings& settings)
{
    switch (settings.nLameChannel) {
    // Automatic: 0 or 1 channels pass through unchanged, and 2 or more become 2.
    case 0: return sourceChannels < 2 ? sourceChannels : 2;
    case 1: return 1;
    default: return 2;
    }
}

UINT OutputRate(UINT sourceRate, const OutputFormatSettings& settings)
{
    // A rate choice outside the table (an edited settings file) counts as automatic.
    if (settings.nFreq >= 1 && settings.nFreq < SAMPLE_RATE_COUNT) return UINT(g_aSampleRates[settings.nFreq]);
    return ChooseAutoSampleRate(sourceRate);
}

double RateRatio(UINT outRate, UINT outChannels, UINT sourceRate, UINT sourceChannels)
{
    const double source = double(sourceRate) * double(sourceChannels);
    // A zero rate or channel count would divide by zero, so 0.0 is returned instead.
    if (source <= 0.0) return 0.0;
    return double(UINT64(outRate) * outChannels) / source;
}

UINT64 ExpectedOutputSamples(double ratio, UINT64 sourceSamples, UINT outChannels)
{
    if (outChannels == 0) return 0;
    // 44100 Hz stereo source to 22050 Hz mono is a ratio of 22050 / 88200 = 0.25, so 1000001
    // source samples give trunc(250000.25) = 250000.
    const double expected = std::trunc(ratio * double(sourceSamples));
    if (!(expected > 0.0)) return 0;  // also a NaN
    // Clamps to the largest UINT64 so the double-to-integer conversion can't overflow.
    UINT64 n = expected >= 18446744073709551615.0 ? ~UINT64(0) : UINT64(expected);
    // Drops a partial frame: 1001 samples with 2 output channels become 1000.
    return n - n % outChannels;
}

CString OutputFileName(const CString& sourceName)
{
    const int dot = sourceName.ReverseFind(L'.');
    if (dot < 0) return sourceName + L".mp3";
    // The dot is kept and only what follows it is replaced, so "x." gives "x.mp3".
    return sourceName.Left(dot + 1) + L"mp3";
}

CString WithTrailingBackslash(const CString& folder)
{
    // An empty folder stays empty so the result is a bare name and not a root path "\".
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == L'\\') return folder;
    return folder + L"\\";
}

CutSamples SectionToSamples(UINT rate, UINT channels, UINT startSeconds, UINT endSeconds)
{
    // 44100 Hz stereo is 88200 samples per second; seconds 10 to 25 give start 882000 and length
    // 1323000.
    const UINT64 perSecond = UINT64(rate) * channels;
    CutSamples cut;
    cut.start = perSecond * startSeconds;
    // An end at or before the start gives length 0, which BuildSplitTask takes as the whole file
    // and not a cut.
    cut.length = endSeconds > startSeconds ? perSecond * (endSeconds - startSeconds) : 0;
    return cut;
}

CConversionTask BuildSplitTask(const RowFacts& row, const CString& outputFolder, const OutputFormatSettings& settings,
                               UINT64 cutLength, UINT64 cutStart)
{
    const CFileRecord& r = *row.record;
    CConversionTask t;
    t.m_strSource = row.Path();
    t.m_strOutput = WithTrailingBackslash(outputFolder) + OutputFileName(row.name);
    t.m_nSrcRate = int32_t(r.m_nRate);
    t.m_nSrcChannels = int32_t(r.m_nChannels);
    t.m_byTagKinds = r.m_byTagKinds;
    t.m_nOutputKind = OUTPUT_KIND_MP3;
    t.m_nOutChannels = int32_t(OutputChannels(r.m_nChannels, settings));
    t.m_nOutRate = int32_t(OutputRate(r.m_nRate, settings));
    t.m_dRateRatio = RateRatio(UINT(t.m_nOutRate), UINT(t.m_nOutChannels), r.m_nRate, r.m_nChannels);
    // The cut fields are left at their defaults when cutLength is 0.
    if (cutLength) {
        t.m_nCutStart = cutStart;
        t.m_nCutLength = cutLength;
    }
    // A cut is sized by its own length, the whole file otherwise.
    t.m_nTotalSamples =
        ExpectedOutputSamples(t.m_dRateRatio, cutLength ? cutLength : r.m_nTotalSamples, UINT(t.m_nOutChannels));
    // Effects (resampling or remixing) run only when rate or channels change.
    t.m_bNeedEffects = t.m_nSrcRate != t.m_nOutRate || t.m_nSrcChannels != t.m_nOutChannels;
    CopyTags(r, t);
    return t;
}

CConversionTask BuildJoinTask(const std::vector<RowFacts>& inputs, const OutputFormatSettings& settings)
{
    CConversionTask t;
    t.m_nOutputKind = OUTPUT_KIND_MP3;
    // The output format is chosen from the largest rate and channel count among the inputs, so one
    // mono 22050 Hz file among stereo 44100 Hz ones doesn't lower the output.
    UINT maxRate = 0, maxChannels = 0;
    for (const RowFacts& in : inputs) {
        const CFileRecord& r = *in.record;
        // Overwritten on each pass; it ends as the last input's path.
        t.m_strSource = in.Path();
        CFileToBeJoin j;
        j.m_strPath = in.Path();
        j.m_nRate = int32_t(r.m_nRate);
        j.m_nChannels = int32_t(r.m_nChannels);
        j.m_nSamples = r.m_nTotalSamples;
        t.m_pJoinFiles->Add(j);
        if (r.m_nRate > maxRate) maxRate = r.m_nRate;
        if (r.m_nChannels > maxChannels) maxChannels = r.m_nChannels;
    }
    t.m_nSrcRate = int32_t(maxRate);
    t.m_nSrcChannels = int32_t(maxChannels);
    const UINT outChannels = OutputChannels(maxChannels, settings);
    const UINT outRate = OutputRate(maxRate, settings);
    t.m_nOutChannels = int32_t(outChannels);
    t.m_nOutRate = int32_t(outRate);

    UINT64 total = 0;
    for (const RowFacts& in : inputs) {
        const CFileRecord& r = *in.record;
        // Each input is scaled by its own ratio, because inputs may differ in rate and channels;
        // parts are truncated one by one before being summed.
        const double ratio = RateRatio(outRate, outChannels, r.m_nRate, r.m_nChannels);
        const double part = std::trunc(ratio * double(r.m_nTotalSamples));
        if (part > 0.0) total += UINT64(part);
        // Ends as the last input's ratio.
        t.m_dRateRatio = ratio;
        // One input that differs from the output format is enough to turn effects on for the whole
        // task.
        if (r.m_nRate != outRate || r.m_nChannels != outChannels) t.m_bNeedEffects = 1;
    }
    // Rounded down to whole output frames, as ExpectedOutputSamples does for a single source.
    t.m_nTotalSamples = outChannels ? total - total % outChannels : 0;
    return t;
}

CString JoinOutputPath(const CString& folder, const CString& name)
{
    return WithTrailingBackslash(folder) + name + L".mp3";
}

BOOL IsUsableFileName(const CString& name)
{
    CString trimmed = name;
    trimmed.Trim();
    if (trimmed.IsEmpty()) return FALSE;
    // Checks the untrimmed name, so leading or trailing spaces are allowed while control
    // characters (below 32) and the reserved characters are not.
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        if (c < 32 || wcschr(L"<>:\"/\\|?*", c)) return FALSE;
    }
    // Device names open the device whatever extension follows them ("NUL.mp3" is NUL).
    CString base = name;
    // The first dot, not the last: "NUL.tar.mp3" still reduces to "NUL".
    const int dot = base.Find(L'.');
    if (dot >= 0) base = base.Left(dot);
    // Trailing spaces are trimmed, so "nul .mp3" is caught as NUL too.
    base.TrimRight(L" ");
    base.MakeUpper();
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* d : kDevices)
        if (base == d) return FALSE;
    // COM0 to COM9 and LPT0 to LPT9; a two-digit "COM10" is accepted.
    if (base.GetLength() == 4 && (base.Left(3) == L"COM" || base.Left(3) == L"LPT") && base[3] >= L'0' &&
        base[3] <= L'9')
        return FALSE;
    return TRUE;
}

namespace {

// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well as a file.
BOOL FileIdentity(const CString& path, BY_HANDLE_FILE_INFORMATION* info)
{
    // No access rights asked: only the identity is read, so a file open elsewhere still answers.
    HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    const BOOL ok = GetFileInformationByHandle(h, info);
    CloseHandle(h);
    return ok;
}

}  // namespace

BOOL IsSameFile(const CString& a, const CString& b)
{
    BY_HANDLE_FILE_INFORMATION ia = {}, ib = {};
    if (!FileIdentity(a, &ia) || !FileIdentity(b, &ib)) return FALSE;
    // Both a volume serial and a file index must match, since file indexes are unique only within
    // one volume.
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}
