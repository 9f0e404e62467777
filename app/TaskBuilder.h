// Building conversion tasks from the facts of file-list rows and the output settings. No window
// is involved: the Split, Cut Section and Join commands gather the rows and hand them here.
#pragma once
#include <afx.h>
#include <cstdint>
#include <vector>

#include "AppShared.h"
#include "ConversionTask.h"

// The output settings a task is built from (the encoder's channel mode and rate choice).
struct OutputFormatSettings {
    short nLameChannel = 0;  // 0 automatic, 1 mono, other values stereo kinds
    short nFreq = 0;         // 0 automatic, 1..9 index into g_aSampleRates
};
// The values in force now (g_nLameChannel, g_nFreq).
OutputFormatSettings CurrentOutputFormat();

// The smallest standard rate (8000 ... 48000 Hz) that is not below the source's; 48000 above all.
UINT ChooseAutoSampleRate(UINT sourceRate);
// Output channel count: automatic keeps a mono source mono and makes everything else stereo.
UINT OutputChannels(UINT sourceChannels, const OutputFormatSettings& settings);
// Output rate: automatic (and any choice outside the rate table) picks by ChooseAutoSampleRate.
UINT OutputRate(UINT sourceRate, const OutputFormatSettings& settings);
// Output samples per source sample; 0 for a source without rate or channels.
double RateRatio(UINT outRate, UINT outChannels, UINT sourceRate, UINT sourceChannels);
// The expected output length of `sourceSamples` interleaved source samples, truncated and then
// lowered to whole output frames. 0 when there are no output channels.
UINT64 ExpectedOutputSamples(double ratio, UINT64 sourceSamples, UINT outChannels);

// The output file name of a source: its name up to its last '.', then "mp3" ("Live.Set.MP3" gives
// "Live.Set.mp3"); a name without a '.' gets ".mp3" added ("x" gives "x.mp3").
CString OutputFileName(const CString& sourceName);
// The folder with exactly one trailing backslash added when it has none (empty stays empty).
CString WithTrailingBackslash(const CString& folder);

// A section of whole seconds in interleaved source samples (64-bit: long files at high rates
// pass 2^32 samples).
struct CutSamples {
    UINT64 start = 0;
    UINT64 length = 0;
};
CutSamples SectionToSamples(UINT rate, UINT channels, UINT startSeconds, UINT endSeconds);

// One live row of the file list: its record, its name (column 0) and its folder (column 1, with a
// trailing backslash).
struct RowFacts {
    const CFileRecord* record = nullptr;
    CString name;
    CString folder;
    CString Path() const { return folder + name; }
};

// A split task of one row (or a cut of it when cutLength is nonzero) into `outputFolder` (the
// row's own folder when the pieces go next to their source). The task owns a new, empty join list.
CConversionTask BuildSplitTask(const RowFacts& row, const CString& outputFolder, const OutputFormatSettings& settings,
                               UINT64 cutLength = 0, UINT64 cutStart = 0);

// The join task of `inputs` in order, without its output path. Carries no tags.
CConversionTask BuildJoinTask(const std::vector<RowFacts>& inputs, const OutputFormatSettings& settings);

// The join output in the configured folder: folder (with a trailing backslash) + name + ".mp3".
CString JoinOutputPath(const CString& folder, const CString& name);
// Whether `name` can name a join output file: not empty, no character that file names can't hold,
// and not a device name such as CON, NUL, COM1 or LPT1 (with or without an extension).
BOOL IsUsableFileName(const CString& name);
// Whether two paths name the same existing file (same volume and file index, so short names and
// other spellings of one file match). FALSE when either does not exist.
BOOL IsSameFile(const CString& a, const CString& b);
