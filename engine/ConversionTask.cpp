/*
 * Defines the globals the engine's stages share for the task being converted, and a task record
 * whose copies share the join list and ring pointer rather than duplicating them. Copying goes
 * member by member through CopyFrom, because the atomic flags can only be transferred by a load
 * and a store each. The record also converts sample counts to seconds of output and tells whether
 * a started encoder has already finished.
 */
#include "ConversionTask.h"

CSampleRing* g_pDecoderRing = nullptr;
CSampleRing* g_pSoxRing = nullptr;
CConversionTask* g_pCurrentTask = nullptr;
std::atomic<int32_t>* g_pDecoderBusy = nullptr;
mpg123_handle_struct* g_hDecoder = nullptr;

// Only the default constructor allocates a join list; copies point at the same one.
CConversionTask::CConversionTask()
    : m_nSrcRate(0),
      m_nSrcChannels(0),
      m_byTagKinds(0),
      m_byTagsToWrite(0),
      m_pJoinFiles(new CFileToBeJoinArray),
      m_nOutputKind(0),
      m_nOutRate(0),
      m_nOutChannels(0),
      m_nTotalSamples(0),
      m_nCutStart(0),
      m_nCutLength(0),
      m_dRateRatio(0.0),
      m_bNeedEffects(0),
      m_bDecoding(0),
      m_bEncoding(0),
      m_bEffecting(0),
      m_bJoinFileDecoding(0),
      m_pRing(nullptr),
      m_bEncoderStarted(false)
{
}

CConversionTask::CConversionTask(const CConversionTask& other)
{
    // Every member is assigned in CopyFrom, so a copy shares m_pJoinFiles and m_pRing with its
    // source.
    CopyFrom(other);
}

CConversionTask& CConversionTask::operator=(const CConversionTask& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

// The join list is shared, not copied: the one who runs the join frees it.
CConversionTask::~CConversionTask() = default;

void CConversionTask::CopyFrom(const CConversionTask& o)
{
    m_strSource = o.m_strSource;
    m_nSrcRate = o.m_nSrcRate;
    m_nSrcChannels = o.m_nSrcChannels;
    m_byTagKinds = o.m_byTagKinds;
    m_byTagsToWrite = o.m_byTagsToWrite;
    // The pointer is copied, not the list: the copy and its source see the same join entries.
    m_pJoinFiles = o.m_pJoinFiles;
    m_strOutput = o.m_strOutput;
    m_nOutputKind = o.m_nOutputKind;
    m_nOutRate = o.m_nOutRate;
    m_nOutChannels = o.m_nOutChannels;
    m_nTotalSamples = o.m_nTotalSamples;
    m_nCutStart = o.m_nCutStart;
    m_nCutLength = o.m_nCutLength;
    m_dRateRatio = o.m_dRateRatio;
    m_bNeedEffects = o.m_bNeedEffects;
    // Each flag is loaded and stored on its own, so if other threads change flags meanwhile, the
    // copy need not be one consistent snapshot.
    m_bDecoding.store(o.m_bDecoding.load());
    m_bEncoding.store(o.m_bEncoding.load());
    m_bEffecting.store(o.m_bEffecting.load());
    m_bJoinFileDecoding.store(o.m_bJoinFileDecoding.load());
    m_pRing = o.m_pRing;
    m_bEncoderStarted.store(o.m_bEncoderStarted.load());
    m_strArtist = o.m_strArtist;
    m_strAlbumArtist = o.m_strAlbumArtist;
    m_strAlbum = o.m_strAlbum;
    m_strTrack = o.m_strTrack;
    m_strTitle = o.m_strTitle;
    m_strGenre = o.m_strGenre;
    m_strDate = o.m_strDate;
    m_strComment = o.m_strComment;
}

float CConversionTask::SamplesToSeconds(uint64_t samples) const
{
    // Samples count all channels together: 44100 Hz stereo gives 88200 per second, so 264600
    // samples are 3.0 s. A zero rate or channel count returns 0 rather than dividing by zero.
    const uint32_t perSecond = uint32_t(m_nOutRate) * uint32_t(m_nOutChannels);
    if (perSecond == 0) return 0.0f;
    // The division is done in double and only the result is narrowed to float.
    return float(double(samples) / double(perSecond));
}

bool CConversionTask::EncoderGone() const
{
    // m_bEncoding is set before the thread starts, so a started encoder with the flag clear has
    // finished (a cut that needed less than the decoder delivered).
    return m_bEncoderStarted.load() && m_bEncoding.load() == 0;
}
