// The third-party libraries link together and work under Wine: an MP3 made with libmp3lame is
// decoded by libmpg123 to exactly its samples, converted by libsox's channels and rate effects,
// and tagged and read back with TagLib.
#include <gtest/gtest.h>

#include <windows.h>
#include <sox.h>
#include <taglib/mpegfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/apetag.h>
#include <taglib/tag.h>

#include <cmath>
#include <cstring>

#include "TestAudio.h"

using namespace testaudio;

// Writes a 100000-frame stereo sine as MP3 under a name with non-ASCII characters and decodes it
// again; rate, channels and frame count must all match exactly.
TEST(Deps, Mp3RoundTripIsSampleExact)
{
    const std::wstring dir = TempDir(L"deps-roundtrip");
    const std::wstring path = dir + L"\\tone \u00e9\u4e2d.mp3";  // a wide name must open too
    const Pcm pcm = Sine(44100, 2, 100000);
    ASSERT_TRUE(WriteMp3(path, pcm));
    Decoded d;
    ASSERT_TRUE(DecodeMp3(path, &d));
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.Frames(), pcm.Frames());
}

namespace {
// State shared between the test and its two custom effects: the input samples, how far they have
// been read, and the collected output. Each effect reaches it through a pointer kept in its priv
// area.
struct SoxIo {
    const std::vector<sox_sample_t>* in = nullptr;
    size_t pos = 0;
    std::vector<sox_sample_t> out;
};

// Drain step of the input effect: copies up to *osamp samples from pos onward and returns SOX_EOF
// once nothing is left, which ends the flow.
int InputDrain(sox_effect_t* eff, sox_sample_t* obuf, size_t* osamp)
{
    auto* io = *static_cast<SoxIo**>(eff->priv);
    size_t n = std::min(*osamp, io->in->size() - io->pos);
    // Rounds down to whole frames; with 2 channels, an offer of 8191 samples becomes 8190.
    n -= n % eff->out_signal.channels;
    std::memcpy(obuf, io->in->data() + io->pos, n * sizeof(sox_sample_t));
    io->pos += n;
    *osamp = n;
    return n ? SOX_SUCCESS : SOX_EOF;
}

// Flow step of the last effect: appends every incoming sample and reports no output, since nothing
// follows it.
int OutputFlow(sox_effect_t* eff, const sox_sample_t* ibuf, sox_sample_t*, size_t* isamp, size_t* osamp)
{
    auto* io = *static_cast<SoxIo**>(eff->priv);
    io->out.insert(io->out.end(), ibuf, ibuf + *isamp);
    *osamp = 0;
    return SOX_SUCCESS;
}

// The priv size is sizeof(SoxIo*), so each effect's private area holds just the pointer to the
// shared SoxIo.
const sox_effect_handler_t* InputHandler()
{
    static sox_effect_handler_t h = {"input", nullptr, SOX_EFF_MCHAN, nullptr, nullptr, nullptr,
                                     InputDrain, nullptr, nullptr, sizeof(SoxIo*)};
    return &h;
}
const sox_effect_handler_t* OutputHandler()
{
    static sox_effect_handler_t h = {"output", nullptr, SOX_EFF_MCHAN, nullptr, nullptr, OutputFlow,
                                     nullptr, nullptr, nullptr, sizeof(SoxIo*)};
    return &h;
}
}  // namespace

TEST(Deps, SoxConvertsRateAndChannels)
{
    ASSERT_EQ(sox_init(), SOX_SUCCESS);
    const Pcm pcm = Sine(44100, 2, 44100, 1000.0);
    std::vector<sox_sample_t> in(pcm.samples.size());
    // Shifts each 16-bit sample into the top of the 32-bit sample range; 1000 becomes 65536000.
    for (size_t i = 0; i < in.size(); ++i) in[i] = sox_sample_t(pcm.samples[i]) << 16;
    SoxIo io;
    io.in = &in;

    sox_signalinfo_t sin = {44100, 2, 32, SOX_IGNORE_LENGTH, nullptr};
    sox_signalinfo_t sout = {22050, 1, 32, SOX_IGNORE_LENGTH, nullptr};
    // One signed 32-bit encoding serves as both the chain's input and its output.
    sox_encodinginfo_t enc = {SOX_ENCODING_SIGN2, 32, 0, sox_option_default, sox_option_default,
                              sox_option_default, sox_false};
    sox_effects_chain_t* chain = sox_create_effects_chain(&enc, &enc);
    ASSERT_NE(chain, nullptr);
    // cur follows the signal through the chain: each sox_add_effect updates it, so after the last
    // add it describes the output checked at the end.
    sox_signalinfo_t cur = sin;
    SoxIo* iop = &io;

    sox_effect_t* e = sox_create_effect(InputHandler());
    *static_cast<SoxIo**>(e->priv) = iop;
    ASSERT_EQ(sox_add_effect(chain, e, &cur, &sin), SOX_SUCCESS);
    free(e);
    // Given no arguments, channels and rate take their targets from sout, here mono at 22050 Hz.
    e = sox_create_effect(sox_find_effect("channels"));
    char* noargs[1] = {nullptr};
    ASSERT_EQ(sox_effect_options(e, 0, noargs), SOX_SUCCESS);
    ASSERT_EQ(sox_add_effect(chain, e, &cur, &sout), SOX_SUCCESS);
    free(e);
    e = sox_create_effect(sox_find_effect("rate"));
    ASSERT_EQ(sox_effect_options(e, 0, noargs), SOX_SUCCESS);
    ASSERT_EQ(sox_add_effect(chain, e, &cur, &sout), SOX_SUCCESS);
    free(e);
    e = sox_create_effect(OutputHandler());
    *static_cast<SoxIo**>(e->priv) = iop;
    ASSERT_EQ(sox_add_effect(chain, e, &cur, &sout), SOX_SUCCESS);
    free(e);
    // Runs the chain until InputDrain returns SOX_EOF.
    sox_flow_effects(chain, nullptr, nullptr);
    sox_delete_effects_chain(chain);
    sox_quit();

    EXPECT_EQ(cur.rate, 22050);
    EXPECT_EQ(cur.channels, 1u);
    // One second of input at 22050 Hz mono should give about 22050 samples; the tolerance of 2
    // covers the resampler's ends.
    EXPECT_NEAR(double(io.out.size()), 22050.0, 2.0);
    // The 1 kHz tone keeps its pitch: count zero crossings over the middle half second.
    int crossings = 0;
    // 5513 skips about a quarter second and 11025 spans half a second; a 1 kHz tone crosses zero
    // twice per cycle, so 500 cycles give about 1000 crossings.
    for (size_t i = 5513; i < 5513 + 11025; ++i)
        crossings += (io.out[i - 1] < 0) != (io.out[i] < 0);
    EXPECT_NEAR(crossings, 1000, 4);
}

TEST(Deps, TagLibWritesAndReadsTags)
{
    const std::wstring dir = TempDir(L"deps-tags");
    const std::wstring path = dir + L"\\tagged.mp3";
    ASSERT_TRUE(WriteMp3(path, Sine(44100, 2, 44100)));
    {
        TagLib::MPEG::File f(path.c_str());
        ASSERT_TRUE(f.isValid());
        f.ID3v2Tag(true)->setTitle(TagLib::String(L"\u30c6\u30b9\u30c8 title"));
        f.APETag(true)->setArtist("Someone");
        // StripOthers leaves only the ID3v2.4 and APE tags, which is why no ID3v1 tag is expected
        // below.
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2 | TagLib::MPEG::File::APE, TagLib::File::StripOthers,
                           TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate));
    }
    TagLib::MPEG::File f(path.c_str());
    ASSERT_TRUE(f.isValid());
    EXPECT_TRUE(f.hasID3v2Tag());
    EXPECT_TRUE(f.hasAPETag());
    EXPECT_FALSE(f.hasID3v1Tag());
    EXPECT_EQ(f.ID3v2Tag()->title().toWString(), std::wstring(L"\u30c6\u30b9\u30c8 title"));
    EXPECT_EQ(f.APETag()->artist().toCString(), std::string("Someone"));
    ASSERT_NE(f.audioProperties(), nullptr);
    // Allows 8 kbit/s either way around 128, because the tags add to the size of a file only one
    // second long.
    EXPECT_NEAR(f.audioProperties()->bitrate(), 128, 8);  // a one-second file: tags weigh in
}
