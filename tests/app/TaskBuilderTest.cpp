// Task building from row facts and settings, as tables: rates, channels, ratios, expected lengths,
// output names, cut arithmetic and join inputs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "TaskBuilder.h"
#include "TestAudio.h"

namespace {

CFileRecord Record(UINT rate, UINT channels, UINT64 samples)
{
    CFileRecord r;
    r.m_nRate = rate;
    r.m_nChannels = channels;
    r.m_nTotalSamples = samples;
    // Samples count every channel's values, so 88200 samples at 2 channels and 44100 Hz give 1.0
    // s. A zero rate or channel count gives 0.0 instead of a division by zero.
    r.m_dDuration = channels && rate ? double(samples) / channels / rate : 0.0;
    return r;
}

// Only the channel mode and the rate index are set. Every other field stays as
// OutputFormatSettings' own construction leaves it.
OutputFormatSettings Format(short channel, short freq)
{
    OutputFormatSettings s;
    s.nLameChannel = channel;
    s.nFreq = freq;
    return s;
}

// The join list belongs to whoever runs the task; tests free it themselves.
struct OwnedTask {
    explicit OwnedTask(const CConversionTask& t) : task(t) {}
    // Each built task is wrapped once here, so each join list is deleted once. Deleting a null
    // m_pJoinFiles does nothing.
    ~OwnedTask() { delete task.m_pJoinFiles; }
    CConversionTask task;
};

TEST(TaskBuilder, AutomaticSampleRate)
{
    // A rate between two supported ones goes up to the next (8001 → 11025, 32001 → 44100), and a
    // supported rate stays (12000, 22050). Everything from 0 to 8000 becomes 8000, and everything
    // above 48000 becomes 48000, up to the largest UINT.
    const struct {
        UINT source, expected;
    } cases[] = {
        {0, 8000},      {7000, 8000},   {8000, 8000},   {8001, 11025},  {11025, 11025}, {12000, 12000},
        {22050, 22050}, {32001, 44100}, {44100, 44100}, {48000, 48000}, {48001, 48000}, {96000, 48000},
        {0xFFFFFFFFu, 48000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, ChooseAutoSampleRate(c.source)) << c.source;
}

TEST(TaskBuilder, OutputRateAndChannels)
{
    // Channel setting 0 keeps the source's channels and 1 gives mono; 2, 3, 4 and unknown modes
    // give stereo. Rate setting 0 is automatic (7000 → 8000, 96000 → 48000), and 1, 5, 8, 9 pick
    // 8000, 22050, 44100, 48000. Indexes outside the table (10, -1, 32767) fall back to the
    // automatic rate.
    const struct {
        short channelSetting, freqSetting;
        UINT sourceRate, sourceChannels, rate, channels;
    } cases[] = {
        {0, 0, 44100, 2, 44100, 2}, {0, 0, 11025, 1, 11025, 1}, {0, 0, 7000, 1, 8000, 1},
        {0, 0, 96000, 2, 48000, 2}, {1, 5, 44100, 2, 22050, 1}, {2, 9, 22050, 1, 48000, 2},
        {3, 1, 44100, 1, 8000, 2},  {4, 8, 8000, 2, 44100, 2},
        // Settings outside their tables from an edited settings file: never read past the rate
        // table; an unknown channel mode is one of the stereo kinds.
        {7, 10, 22050, 1, 22050, 2}, {0, -1, 44100, 2, 44100, 2}, {-3, 32767, 16000, 1, 16000, 2},
    };
    for (const auto& c : cases) {
        const OutputFormatSettings s = Format(c.channelSetting, c.freqSetting);
        EXPECT_EQ(c.rate, OutputRate(c.sourceRate, s)) << c.freqSetting << " " << c.sourceRate;
        EXPECT_EQ(c.channels, OutputChannels(c.sourceChannels, s)) << c.channelSetting << " " << c.sourceChannels;
    }
}

TEST(TaskBuilder, SplitTaskFormatRatioEffectsAndLength)
{
    // Ratio is outRate/srcRate times outChannels/srcChannels: 44100 stereo to 22050 mono is 0.5 ×
    // 0.5 = 0.25. The expected length is samples × ratio, rounded down to a whole number of output
    // frames. For example, 441001 × 48000/44100 ≈ 480001.1 becomes 480001, then 480000 for two
    // channels. Effects are needed whenever the rate or the channels change.
    const struct {
        const char* name;
        short channelSetting, freqSetting;
        UINT rate, channels;
        UINT64 samples;
        int outRate, outChannels;
        double ratio;
        int needEffects;
        UINT64 expected;
    } cases[] = {
        {"44.1k stereo kept", 0, 0, 44100, 2, 1000001, 44100, 2, 1.0, 0, 1000000},
        {"to 22.05k mono", 1, 5, 44100, 2, 1000003, 22050, 1, 0.25, 1, 250000},
        {"to 44.1k stereo from 22.05k mono", 2, 8, 22050, 1, 220501, 44100, 2, 4.0, 1, 882004},
        {"mono 11025 kept", 0, 0, 11025, 1, 11025, 11025, 1, 1.0, 0, 11025},
        {"7000 Hz raised", 0, 0, 7000, 1, 7001, 8000, 1, 8000.0 / 7000.0, 1, 8001},
        {"only the rate changes", 0, 9, 44100, 2, 441001, 48000, 2, 48000.0 / 44100.0, 1, 480000},
        {"only the channels change", 1, 0, 44100, 2, 88200, 44100, 1, 0.5, 1, 44100},
        {"a dead-looking record", 0, 0, 0, 0, 1000, 8000, 0, 0.0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CFileRecord r = Record(c.rate, c.channels, c.samples);
        RowFacts row{&r, L"Song.mp3", L"C:\\Music\\"};
        OwnedTask o(BuildSplitTask(row, L"D:\\Out\\", Format(c.channelSetting, c.freqSetting)));
        const CConversionTask& t = o.task;
        EXPECT_EQ(c.outRate, t.m_nOutRate);
        EXPECT_EQ(c.outChannels, t.m_nOutChannels);
        EXPECT_DOUBLE_EQ(c.ratio, t.m_dRateRatio);
        EXPECT_EQ(c.needEffects, t.m_bNeedEffects);
        EXPECT_EQ(c.expected, t.m_nTotalSamples);
        // The remainder check runs only with channels, since a remainder by zero is undefined.
        if (c.outChannels) {
            EXPECT_EQ(0u, t.m_nTotalSamples % UINT64(c.outChannels));
        }
        EXPECT_EQ(int32_t(c.rate), t.m_nSrcRate);
        EXPECT_EQ(int32_t(c.channels), t.m_nSrcChannels);
        EXPECT_EQ(OUTPUT_KIND_MP3, t.m_nOutputKind);
        EXPECT_EQ(0u, t.m_nCutStart);
        EXPECT_EQ(0u, t.m_nCutLength);
        // A split task still carries an empty join list rather than none. ASSERT stops here before
        // GetSize could be called on null.
        ASSERT_NE(nullptr, t.m_pJoinFiles);
        EXPECT_EQ(0, t.m_pJoinFiles->GetSize());
    }
}

TEST(TaskBuilder, SplitTaskPathsAndTags)
{
    CFileRecord r = Record(44100, 2, 88200);
    r.m_byTagKinds = TAG_ID3V1 | TAG_APE;
    r.m_strArtist = L"Artist";
    r.m_strAlbumArtist = L"Album Artist";
    r.m_strAlbum = L"Album";
    r.m_strTrack = L"3/12";
    r.m_strTitle = L"Title";
    r.m_strGenre = L"Genre";
    r.m_strDate = L"2001";
    r.m_strComment = L"Comment";
    OwnedTask o(BuildSplitTask({&r, L"Live.Set.MP3", L"C:\\Music\\"}, L"D:\\Out\\", Format(0, 0)));
    const CConversionTask& t = o.task;
    EXPECT_EQ(CString(L"C:\\Music\\Live.Set.MP3"), t.m_strSource);
    // The file name keeps its case but its extension becomes the lowercase ".mp3".
    EXPECT_EQ(CString(L"D:\\Out\\Live.Set.mp3"), t.m_strOutput);
    EXPECT_EQ(TAG_ID3V1 | TAG_APE, t.m_byTagKinds);
    EXPECT_EQ(CString(L"Artist"), t.m_strArtist);
    EXPECT_EQ(CString(L"Album Artist"), t.m_strAlbumArtist);
    EXPECT_EQ(CString(L"Album"), t.m_strAlbum);
    EXPECT_EQ(CString(L"3/12"), t.m_strTrack);
    EXPECT_EQ(CString(L"Title"), t.m_strTitle);
    EXPECT_EQ(CString(L"Genre"), t.m_strGenre);
    EXPECT_EQ(CString(L"2001"), t.m_strDate);
    EXPECT_EQ(CString(L"Comment"), t.m_strComment);

    // An output folder typed without its trailing backslash still gets the file inside it, and a
    // name without a '.' gets the extension added rather than becoming "...\mp3".
    OwnedTask bare(BuildSplitTask({&r, L"x", L"C:\\Music\\"}, L"D:\\Out", Format(0, 0)));
    EXPECT_EQ(CString(L"D:\\Out\\x.mp3"), bare.task.m_strOutput);
    OwnedTask same(BuildSplitTask({&r, L"x", L"C:\\Music\\"}, L"C:\\Music\\", Format(0, 0)));
    EXPECT_EQ(CString(L"C:\\Music\\x.mp3"), same.task.m_strOutput);
}

// Only the part after the last '.' is replaced. "a.b.c" keeps "a.b", "dot." gains "mp3", ".hidden"
// is all extension and leaves ".mp3", and a name with no dot gets ".mp3" appended.
TEST(TaskBuilder, OutputNames)
{
    const struct {
        const wchar_t *name, *expected;
    } cases[] = {
        {L"Live.Set.MP3", L"Live.Set.mp3"}, {L"x", L"x.mp3"},   {L"song.mp3", L"song.mp3"},
        {L"a.b.c", L"a.b.mp3"},             {L"dot.", L"dot.mp3"}, {L".hidden", L".mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(CString(c.expected), OutputFileName(c.name)) << c.name;

    EXPECT_EQ(CString(L"D:\\Out\\"), WithTrailingBackslash(L"D:\\Out"));
    EXPECT_EQ(CString(L"D:\\Out\\"), WithTrailingBackslash(L"D:\\Out\\"));
    // An empty folder stays empty instead of becoming a lone backslash, which would point at the
    // drive's root.
    EXPECT_EQ(CString(L""), WithTrailingBackslash(L""));
    // The join path adds the backslash only where it is missing, plus the ".mp3" extension.
    EXPECT_EQ(CString(L"D:\\J\\Untitled.mp3"), JoinOutputPath(L"D:\\J\\", L"Untitled"));
    EXPECT_EQ(CString(L"D:\\J\\Untitled.mp3"), JoinOutputPath(L"D:\\J", L"Untitled"));
}

TEST(TaskBuilder, CutArithmeticIs64Bit)
{
    // Start is seconds × rate × channels, and length is (end − start) × rate × channels, or 0 when
    // end comes first. For example, 45000 × 48000 × 2 = 4320000000 is past 2^32 = 4294967296, so a
    // 32-bit product would wrap.
    const struct {
        const char* name;
        UINT rate, channels, start, end;
        UINT64 startSamples, lengthSamples;
    } cases[] = {
        {"1:00 to 1:30 at 44.1k stereo", 44100, 2, 60, 90, 5292000, 2646000},
        {"start at 12.5 h, 48k stereo", 48000, 2, 45000, 45010, 4320000000ull, 960000},
        {"13 h long, 48k stereo", 48000, 2, 0, 46800, 0, 4492800000ull},
        {"mono", 22050, 1, 10, 11, 220500, 22050},
        {"end before start", 44100, 2, 90, 60, 7938000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CutSamples cut = SectionToSamples(c.rate, c.channels, c.start, c.end);
        EXPECT_EQ(c.startSamples, cut.start);
        EXPECT_EQ(c.lengthSamples, cut.length);
    }
}

TEST(TaskBuilder, CutTaskTakesItsLengthFromTheSection)
{
    // 150 s of 44.1k stereo, so the 60–90 s section lies inside the file.
    const CFileRecord r = Record(44100, 2, 44100 * 2 * 150);
    const CutSamples cut = SectionToSamples(44100, 2, 60, 90);
    OwnedTask plain(BuildSplitTask({&r, L"a.mp3", L"C:\\"}, L"D:\\", Format(0, 0), cut.length, cut.start));
    EXPECT_EQ(5292000u, plain.task.m_nCutStart);
    EXPECT_EQ(2646000u, plain.task.m_nCutLength);
    EXPECT_EQ(2646000u, plain.task.m_nTotalSamples);

    OwnedTask mono(BuildSplitTask({&r, L"a.mp3", L"C:\\"}, L"D:\\", Format(1, 5), cut.length, cut.start));
    // The mono 22050 output has a ratio of 0.25, so the cut's 2646000 samples become 661500
    // expected.
    EXPECT_EQ(2646000u / 4, mono.task.m_nTotalSamples);

    // A section past 2^32 samples keeps its full length and its expected output.
    const CFileRecord big = Record(48000, 2, 96000ull * 50000);
    const CutSamples late = SectionToSamples(48000, 2, 45000, 47000);
    OwnedTask t(BuildSplitTask({&big, L"long.mp3", L"C:\\"}, L"D:\\", Format(0, 0), late.length, late.start));
    EXPECT_EQ(4320000000ull, t.task.m_nCutStart);
    EXPECT_EQ(192000000ull, t.task.m_nCutLength);
    EXPECT_EQ(192000000ull, t.task.m_nTotalSamples);
}

TEST(TaskBuilder, JoinInputsFormatAndLength)
{
    const CFileRecord stereo = Record(44100, 2, 882000), mono = Record(22050, 1, 220501);
    // The output rate, channels and source format here are the first input's. The source path,
    // ratio and effects flag come from the last input.
    OwnedTask o(BuildJoinTask({{&stereo, L"a.mp3", L"C:\\A\\"}, {&mono, L"b.mp3", L"C:\\B\\"}}, Format(0, 0)));
    const CConversionTask& t = o.task;
    EXPECT_EQ(44100, t.m_nOutRate);
    EXPECT_EQ(2, t.m_nOutChannels);
    EXPECT_EQ(44100, t.m_nSrcRate);
    EXPECT_EQ(2, t.m_nSrcChannels);
    EXPECT_DOUBLE_EQ(4.0, t.m_dRateRatio) << "the last input's ratio";
    EXPECT_EQ(1, t.m_bNeedEffects);
    EXPECT_EQ(OUTPUT_KIND_MP3, t.m_nOutputKind);
    // Each input's length is scaled by its own ratio and summed: 882000 × 1 plus 220501 × 4 =
    // 882004.
    EXPECT_EQ(882000u + 882004u, t.m_nTotalSamples);
    EXPECT_EQ(0, t.m_byTagKinds);
    EXPECT_TRUE(t.m_strArtist.IsEmpty());
    EXPECT_EQ(CString(L"C:\\B\\b.mp3"), t.m_strSource);
    ASSERT_EQ(2, t.m_pJoinFiles->GetSize());
    const CFileToBeJoin& a = t.m_pJoinFiles->GetAt(0);
    const CFileToBeJoin& b = t.m_pJoinFiles->GetAt(1);
    EXPECT_EQ(CString(L"C:\\A\\a.mp3"), a.m_strPath);
    EXPECT_EQ(44100, a.m_nRate);
    EXPECT_EQ(2, a.m_nChannels);
    EXPECT_EQ(882000u, a.m_nSamples);
    EXPECT_EQ(CString(L"C:\\B\\b.mp3"), b.m_strPath);
    EXPECT_EQ(22050, b.m_nRate);
    EXPECT_EQ(1, b.m_nChannels);
    EXPECT_EQ(220501u, b.m_nSamples);
    EXPECT_EQ(0, b.m_nReserved);

    // Two inputs in the output's own format need no effects stage; an odd total is lowered.
    const CFileRecord m1 = Record(44100, 1, 1001), m2 = Record(44100, 1, 1000);
    OwnedTask same(BuildJoinTask({{&m1, L"1.mp3", L"C:\\"}, {&m2, L"2.mp3", L"C:\\"}}, Format(0, 0)));
    EXPECT_EQ(0, same.task.m_bNeedEffects);
    EXPECT_EQ(1, same.task.m_nOutChannels);
    // Mono output: 1001 + 1000 = 2001 samples, already whole one-channel frames.
    EXPECT_EQ(2001u, same.task.m_nTotalSamples);
    OwnedTask stereoOut(BuildJoinTask({{&m1, L"1.mp3", L"C:\\"}, {&m2, L"2.mp3", L"C:\\"}}, Format(2, 0)));
    EXPECT_EQ(1, stereoOut.task.m_bNeedEffects);
    // Stereo from mono doubles each input (2002 + 2000), and the channel change needs the effects
    // stage.
    EXPECT_EQ(4002u, stereoOut.task.m_nTotalSamples);

    // No inputs: no channels, no division by them.
    OwnedTask none(BuildJoinTask({}, Format(0, 0)));
    // With no inputs nothing sets a format, so the channels and the length stay 0.
    EXPECT_EQ(0, none.task.m_nOutChannels);
    EXPECT_EQ(0u, none.task.m_nTotalSamples);
}

TEST(TaskBuilder, UsableJoinNames)
{
    const struct {
        const wchar_t* name;
        bool usable;
    } cases[] = {
        {L"Untitled", true}, {L"My Mix (2)", true}, {L"a.b", true},     {L"CON", false},  {L"con", false},
        {L"NUL", false},     {L"nul.txt", false},   {L"COM1", false},   {L"lpt9", false}, {L"AUX ", false},
        {L"COM10", true},    {L"CONSOLE", true},    {L"PRN.x.y", false}, {L"", false},    {L"   ", false},
        {L"a/b", false},     {L"a\\b", false},      {L"a:b", false},    {L"a*", false},   {L"a?", false},
        {L"\"a\"", false},   {L"<a>", false},       {L"a|b", false},    {L"a\tb", false},
    };
    // The name goes through ToUtf8 so that gtest can print it on failure.
    for (const auto& c : cases)
        EXPECT_EQ(c.usable, IsUsableFileName(c.name) != FALSE) << testaudio::ToUtf8(c.name);
}

TEST(TaskBuilder, SameFileByIdentityNotSpelling)
{
    const std::wstring dir = testaudio::TempDir(L"taskbuilder-same");
    const std::wstring a = dir + L"\\A rather long file name.mp3", b = dir + L"\\other.mp3";
    for (const std::wstring& p : {a, b}) {
        // CREATE_ALWAYS makes each file empty, and the handle is closed at once so that IsSameFile
        // can open it.
        HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        CloseHandle(h);
    }
    EXPECT_TRUE(IsSameFile(a.c_str(), a.c_str()));
    EXPECT_FALSE(IsSameFile(a.c_str(), b.c_str()));
    std::wstring upper = a;
    // The spelling changes in letter case only, and the test expects it to reach the same file.
    for (auto& ch : upper) ch = wchar_t(towupper(ch));
    EXPECT_TRUE(IsSameFile(a.c_str(), upper.c_str())) << "other letter case";
    // The folder "sub" need not exist: Win32 path handling removes "sub\.." as text before it
    // touches the disk.
    EXPECT_TRUE(IsSameFile(a.c_str(), (dir + L"\\.\\sub\\..\\A rather long file name.mp3").c_str()));
    wchar_t shortName[MAX_PATH] = L"";
    // Short names can be off on a volume, so this runs only when a distinct short spelling is
    // returned.
    if (GetShortPathNameW(a.c_str(), shortName, MAX_PATH) && a != shortName) {
        EXPECT_TRUE(IsSameFile(a.c_str(), shortName)) << "short name";
    }
    // A path to nothing compares as a different file, not as an error.
    EXPECT_FALSE(IsSameFile(a.c_str(), (dir + L"\\missing.mp3").c_str()));
}

}  // namespace
