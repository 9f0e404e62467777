/*
 * Checks how the engine names files and folders. MakeUniqueName is checked for the counter it adds
 * to a name that is taken. A split run is checked for the names it gives its pieces when the first
 * one is already on disk. CreateFolderTree is checked for building a whole folder path. Each test
 * works in a temporary folder from testaudio::TempDir and uses Touch to take the names it needs
 * before asking the engine.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "EngineHarness.h"
#include "Settings.h"

using namespace enginetest;

namespace {

// Creates an empty file, or empties an existing one, so the name counts as taken. ASSERT_NE here
// leaves only this helper, so the calling test goes on after a failure.
void Touch(const std::wstring& path)
{
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST(Naming, MakeUniqueNameCountsFromTwo)
{
    const std::wstring dir = testaudio::TempDir(L"unique");
    const std::wstring name = dir + L"\\a.b  Section 1.mp3";
    Touch(name);
    // The first free name is " (2)", not " (1)", and the counter goes before ".mp3", not after the
    // dot in "a.b".
    EXPECT_EQ(std::wstring(MakeUniqueName(name.c_str())), dir + L"\\a.b  Section 1 (2).mp3");
    Touch(dir + L"\\a.b  Section 1 (2).mp3");
    // The same original name is passed again, so the search restarts from it and steps past the
    // taken " (2)" to " (3)".
    EXPECT_EQ(std::wstring(MakeUniqueName(name.c_str())), dir + L"\\a.b  Section 1 (3).mp3");
    // A dot in a folder name is no extension.
    CreateDirectoryW((dir + L"\\v1.0").c_str(), nullptr);
    Touch(dir + L"\\v1.0\\song");
    // A file name without an extension gets the counter at its very end.
    EXPECT_EQ(std::wstring(MakeUniqueName((dir + L"\\v1.0\\song").c_str())), dir + L"\\v1.0\\song (2)");
}

TEST(Naming, SplitPiecesAreNamedFromTheBaseAndNeverOverwrite)
{
    SettingsGuard settings;
    // Split mode 0 with length 1 on the 2-second mono source (88200 samples at 44100 Hz) gives the
    // two pieces the expected destinations list.
    g_nSplitMode = 0;
    g_nSplitLength = 1;
    const std::wstring dir = testaudio::TempDir(L"pieces-named");
    const testaudio::Pcm pcm = testaudio::Sine(44100, 1, 44100 * 2);
    const std::wstring src = dir + L"\\src.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    // A zero-byte file already holds the first piece's name, so that piece must move to " (2)"
    // while the second keeps its plain name.
    Touch(dir + L"\\a.b  Section 1.mp3");
    const RunRecord rec = RunTasks({MakeTask(src, pcm, dir + L"\\a.b.mp3")}, CONV_MODE_SPLIT);
    EXPECT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());
    EXPECT_EQ(rec.destinations,
              (std::vector<std::wstring>{dir + L"\\a.b  Section 1 (2).mp3", dir + L"\\a.b  Section 2.mp3"}));
    WIN32_FILE_ATTRIBUTE_DATA fa;
    ASSERT_TRUE(GetFileAttributesExW((dir + L"\\a.b  Section 1.mp3").c_str(), GetFileExInfoStandard, &fa));
    EXPECT_EQ(fa.nFileSizeLow, 0u);  // the file that was there is untouched
    // The exact listing shows that no file named after the task's own destination "a.b.mp3" was
    // made.
    EXPECT_EQ(ListMp3(dir), (std::vector<std::wstring>{L"a.b  Section 1 (2).mp3", L"a.b  Section 1.mp3",
                                                       L"a.b  Section 2.mp3", L"src.mp3"}));
}

TEST(Naming, CreateFolderTree)
{
    const std::wstring dir = testaudio::TempDir(L"folders");
    Touch(dir + L"\\file");
    // Adds 26-character segments until the path has at least 300 characters.
    std::wstring deep = dir;  // deeper than the old 260-character limit
    while (deep.size() < 300) deep += L"\\a-rather-long-folder-name";
    struct Case {
        std::wstring path;
        BOOL result;
    } cases[] = {
        {dir + L"\\x\\y\\z", TRUE},
        {dir + L"\\x\\y\\z", TRUE},         // exists already
        {dir + L"/p/q\\r", TRUE},           // forward slashes count as separators
        {dir + L"\\s\\t\\", TRUE},          // a trailing separator
        {dir + L"\\file\\sub", FALSE},      // under a file
        {dir + L"\\file", FALSE},           // a file is no folder
        {dir + L"\\" + std::wstring(300, L'n'), FALSE},  // a name longer than a name may be
        {deep, TRUE},
        {L"", FALSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreateFolderTree(c.path.c_str()), c.result) << testaudio::ToUtf8(c.path);
        // Only the expected successes are checked on disk. Among the failures, "\file" exists but
        // as a file.
        if (c.result) {
            const DWORD a = GetFileAttributesW(c.path.c_str());
            EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << testaudio::ToUtf8(c.path);
        }
    }
    // The folders made for the mixed-separator case are found under a path written only with
    // backslashes.
    EXPECT_TRUE(FileExists(dir + L"\\p\\q\\r"));
}

}  // namespace
