// Failures stop the run with exactly one error line and no finished message; cancel and pause
// reach every stage.
#include <gtest/gtest.h>

#include <cstdio>

#include "EngineHarness.h"
#include "Settings.h"

using namespace enginetest;
using testaudio::Pcm;

namespace {

class EngineFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitEngineGlobals();
        m_hook.reset(new CAfxMessageBoxHookScope([this](LPCTSTR text, LPCTSTR, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        }));
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = testaudio::TempDir(std::wstring(name.begin(), name.end()));
        m_pcm = testaudio::Sine(44100, 2, 44100 * 2);
        m_src = m_dir + L"\\src.mp3";
        ASSERT_TRUE(testaudio::WriteMp3(m_src, m_pcm));
    }
    void TearDown() override
    {
        m_hook.reset();
        g_pszEncoderLibrary = L"lame_enc.dll";
    }
    static void ExpectStoppedWithOneError(const RunRecord& rec, const std::wstring& prefix)
    {
        EXPECT_EQ(rec.Errors(), 1) << testaudio::ToUtf8(rec.ErrorText());
        for (const auto& l : rec.logs) {
            if (l.severity == LOG_ERROR) {
                EXPECT_EQ(l.text.substr(0, prefix.size()), prefix) << testaudio::ToUtf8(l.text);
            }
        }
        EXPECT_EQ(rec.finished, 0);
        EXPECT_FALSE(rec.runningAtEnd);
        EXPECT_TRUE(rec.threadsEnded);
    }

    SettingsGuard m_settings;
    std::unique_ptr<CAfxMessageBoxHookScope> m_hook;
    std::vector<std::wstring> m_boxes;
    std::wstring m_dir, m_src;
    Pcm m_pcm;
};

TEST_F(EngineFailure, MissingSource)
{
    const RunRecord rec = RunTasks({MakeTask(m_dir + L"\\missing.mp3", m_pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"File Error: ");
    EXPECT_GT(rec.logs.at(0).text.size(), std::wstring(L"File Error: ").size());
    EXPECT_TRUE(ListMp3(m_dir) == std::vector<std::wstring>{L"src.mp3"});
}

TEST_F(EngineFailure, SourceThatIsNotMp3)
{
    const std::wstring text = m_dir + L"\\notes.mp3";
    FILE* f = _wfopen(text.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 2000; ++i) fputs("This is a text file, not audio. ", f);
    fclose(f);
    const RunRecord rec = RunTasks({MakeTask(text, m_pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"");
}

TEST_F(EngineFailure, DamagedStreamIsNotReportedAsDone)
{
    // A run of garbage in the middle of the stream: either the decoder resyncs (and the piece is
    // whole but for the damage) or it fails loudly; it never ends quietly with a short piece.
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 6);
    const std::wstring src = m_dir + L"\\damaged.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    FILE* f = _wfopen(src.c_str(), L"r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, 40000, SEEK_SET);
    for (int i = 0; i < 3000; ++i) fputc(0xFF, f);
    fclose(f);
    const RunRecord rec = RunTasks({MakeTask(src, pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT);
    if (rec.Errors() == 0) {
        testaudio::Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(m_dir + L"\\out  Section 1.mp3", &d));
        EXPECT_GT(d.samples.size(), pcm.samples.size() * 8 / 10);
    } else {
        ExpectStoppedWithOneError(rec, L"");
    }
}

TEST_F(EngineFailure, UnwritableOutputFolder)
{
    const RunRecord rec = RunTasks({MakeTask(m_src, m_pcm, m_dir + L"\\no such folder\\out.mp3")}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"Error creating file " + m_dir + L"\\no such folder\\out  Section 1.mp3");
}

TEST_F(EngineFailure, MissingEncoderLibraryStopsTheRunWithOneMessageBox)
{
    g_pszEncoderLibrary = L"no_such_lame_enc.dll";
    CConversionTask task = MakeTask(m_src, m_pcm, m_dir + L"\\out.mp3");
    const RunRecord rec = RunTasks({task, task}, CONV_MODE_SPLIT);
    ExpectStoppedWithOneError(rec, L"Error loading lame_enc.dll");
    EXPECT_EQ(m_boxes, std::vector<std::wstring>{L"Error Loading Lame_enc.dll"});
}

TEST_F(EngineFailure, JoinWithAMissingInputFails)
{
    CConversionTask task = MakeTask(m_src, m_pcm, m_dir + L"\\joined.mp3");
    for (const std::wstring& path : {m_src, m_dir + L"\\gone.mp3", m_src}) {
        CFileToBeJoin in;
        in.m_strPath = path.c_str();
        in.m_nRate = 44100;
        in.m_nChannels = 2;
        task.m_pJoinFiles->Add(in);
    }
    const RunRecord rec = RunTasks({task}, CONV_MODE_JOIN);
    delete task.m_pJoinFiles;
    ExpectStoppedWithOneError(rec, L"File Error: ");
    EXPECT_EQ(rec.titles, (std::vector<std::wstring>{L"Joining 1/3", L"Joining 2/3"}));
}

TEST_F(EngineFailure, CancelReachesEveryStagePromptly)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 300);
    const std::wstring src = m_dir + L"\\long.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    for (int effects : {0, 1}) {
        SCOPED_TRACE(effects);
        CConversionTask task = MakeTask(src, pcm, m_dir + L"\\out" + std::to_wstring(effects) + L".mp3");
        if (effects) {
            task.m_nOutRate = 22050;
            task.m_bNeedEffects = 1;
        }
        DWORD stoppedAt = 0;
        const DWORD start = GetTickCount();
        const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT, [&](CConvRunState& run) {
            run.Stop();
            stoppedAt = GetTickCount();
        }, 100);
        ASSERT_NE(stoppedAt, 0u);
        EXPECT_FALSE(rec.runningAtEnd);
        EXPECT_LT(GetTickCount() - stoppedAt, 1000u);
        EXPECT_LT(GetTickCount() - start, 5000u);
        EXPECT_TRUE(rec.threadsEnded);
        EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
        EXPECT_EQ(rec.finished, 0);
    }
}

TEST_F(EngineFailure, PauseHoldsTheEncoder)
{
    const Pcm pcm = testaudio::Sine(44100, 2, 44100 * 120);
    const std::wstring src = m_dir + L"\\long.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    uint64_t before = 0, after = 0, resumed = 0;
    const RunRecord rec = RunTasks({MakeTask(src, pcm, m_dir + L"\\out.mp3")}, CONV_MODE_SPLIT, [&](CConvRunState& run) {
        // Pause once encoding is under way; waits are bounded and keep the run's reports served.
        PumpUntil([&] { return run.m_nDoneSamples > 0; }, 10000);
        run.m_bPaused = TRUE;
        PumpFor(250);  // a chunk already under way may still land
        before = run.m_nDoneSamples;
        PumpFor(500);
        after = run.m_nDoneSamples;
        run.m_bPaused = FALSE;
        PumpUntil([&] { return run.m_nDoneSamples > after; }, 10000);
        resumed = run.m_nDoneSamples;
        run.Stop();
    });
    EXPECT_GT(before, 0u);
    EXPECT_EQ(before, after);
    EXPECT_GT(resumed, after);
    EXPECT_TRUE(rec.threadsEnded);
}

}  // namespace
