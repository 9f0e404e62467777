// Tags written into the output: only the source's kinds, with the task's texts.
#include <gtest/gtest.h>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "EngineHarness.h"
#include "Settings.h"

using namespace enginetest;

namespace {

// Turns a TagLib string into std::wstring so EXPECT_EQ can compare it with wide literals.
std::wstring Text(const TagLib::String& s)
{
    return s.toWString();
}

// The text of the one frame of that id; a second frame of the id is a fault of its own.
std::wstring Frame(TagLib::ID3v2::Tag* tag, const char* id)
{
    const auto& list = tag->frameListMap()[id];
    EXPECT_LE(list.size(), 1u) << id << " is there more than once";
    return list.isEmpty() ? std::wstring(L"<none>") : Text(list.front()->toString());
}

// The one value of an APE item.
std::wstring Item(TagLib::APE::Tag* tag, const char* key)
{
    const auto& items = tag->itemListMap();
    if (!items.contains(key)) return L"<none>";
    const TagLib::StringList values = items[key].values();
    EXPECT_EQ(values.size(), 1u) << key << " holds more than one value";
    return values.isEmpty() ? std::wstring(L"<none>") : Text(values.front());
}

TEST(TagWriter, SourceKindsRoundTrip)
{
    const std::wstring dir = testaudio::TempDir(L"tags");
    const testaudio::Pcm pcm = testaudio::Sine(44100, 2, 44100);
    const std::wstring src = dir + L"\\src.mp3";
    ASSERT_TRUE(testaudio::WriteMp3(src, pcm));
    // The title holds characters outside the ANSI code page, so it compares equal only if it was
    // written without an 8-bit conversion.
    const wchar_t* title = L"\u041F\u0435\u0441\u043D\u044F \u266B";  // not in the ANSI code page
    // kinds covers no tags, each kind alone, ID3v1 with ID3v2, and all three. It is the bit mask
    // stored in m_byTagKinds.
    for (int kinds : {0, int(TAG_ID3V1), int(TAG_ID3V2), int(TAG_APE), TAG_ID3V1 | TAG_ID3V2, TAG_ID3V1 | TAG_ID3V2 | TAG_APE}) {
        SCOPED_TRACE(kinds);
        // A separate output name for each mask keeps the runs from meeting " (2)" names. The split
        // run adds "  Section 1" to it.
        const std::wstring base = dir + L"\\k" + std::to_wstring(kinds) + L".mp3";
        CConversionTask task = MakeTask(src, pcm, base);
        task.m_byTagKinds = uint8_t(kinds);
        task.m_strArtist = L"Artist";
        // An empty album artist must produce no TPE2 frame and no "ALBUM ARTIST" item, rather than
        // an empty one.
        task.m_strAlbumArtist = L"";
        task.m_strAlbum = L"Album";
        task.m_strTrack = L"3/12";
        task.m_strTitle = title;
        task.m_strGenre = L"Jazz";
        task.m_strDate = L"2009-05-01";
        task.m_strComment = L"Note";
        const RunRecord rec = RunTasks({task}, CONV_MODE_SPLIT);
        ASSERT_EQ(rec.Errors(), 0) << testaudio::ToUtf8(rec.ErrorText());

        const std::wstring out = dir + L"\\k" + std::to_wstring(kinds) + L"  Section 1.mp3";
        TagLib::MPEG::File file(out.c_str());
        ASSERT_TRUE(file.isValid());
        // Each tag must be present exactly when its bit is set, so no kind is added that the
        // source list lacks.
        EXPECT_EQ(file.hasID3v1Tag(), (kinds & TAG_ID3V1) != 0);
        EXPECT_EQ(file.hasID3v2Tag(), (kinds & TAG_ID3V2) != 0);
        EXPECT_EQ(file.hasAPETag(), (kinds & TAG_APE) != 0);
        if (kinds & TAG_ID3V1) {
            TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
            EXPECT_EQ(Text(v1->artist()), L"Artist");
            // ID3v1 keeps track and year as numbers, so "3/12" reads back as 3 and "2009-05-01" as
            // 2009.
            EXPECT_EQ(v1->track(), 3u);
            EXPECT_EQ(v1->year(), 2009u);
            EXPECT_EQ(Text(v1->genre()), L"Jazz");
        }
        if (kinds & TAG_ID3V2) {
            TagLib::ID3v2::Tag* v2 = file.ID3v2Tag();
            // ID3v2 keeps the full texts, including the "/12" total and the whole date.
            EXPECT_EQ(Frame(v2, "TRCK"), L"3/12");
            EXPECT_EQ(Frame(v2, "TIT2"), title);
            EXPECT_EQ(Frame(v2, "TPE2"), L"<none>");
            EXPECT_EQ(Frame(v2, "TDRC"), L"2009-05-01");
            // The encoder frame is filled with g_pszProductText even though the task sets no such
            // text.
            EXPECT_EQ(Frame(v2, "TENC"), g_pszProductText);
            EXPECT_EQ(Text(v2->comment()), L"Note");
            // Every frame id once only, the comment too.
            for (const auto& entry : v2->frameListMap())
                EXPECT_LE(entry.second.size(), 1u) << std::string(entry.first.data(), entry.first.size());
        }
        if (kinds & TAG_APE) {
            TagLib::APE::Tag* ape = file.APETag();
            const auto& items = ape->itemListMap();
            EXPECT_EQ(Item(ape, "TRACK"), L"3/12");
            EXPECT_EQ(Item(ape, "TITLE"), title);
            // Like TPE2, an empty album artist must leave no item at all.
            EXPECT_FALSE(items.contains("ALBUM ARTIST"));
            EXPECT_EQ(Item(ape, "DATE"), L"2009-05-01");
            EXPECT_EQ(Item(ape, "ENCODED BY"), g_pszProductText);
        }
        // Tags don't disturb the audio.
        testaudio::Decoded d;
        ASSERT_TRUE(testaudio::DecodeMp3(out, &d));
        // An equal decoded sample count shows the tags neither added nor dropped audio.
        EXPECT_EQ(d.samples.size(), pcm.samples.size());
    }
}

}  // namespace
