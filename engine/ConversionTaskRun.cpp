// Task runner (worker thread) and piece driver (encoder thread), output naming and folders.
#include "ConversionTask.h"
#include "ConvRunState.h"

#include <shlwapi.h>

#include <cwchar>
#include <vector>

UINT EncoderThread(LPVOID task)
{
    static_cast<CConversionTask*>(task)->EncodePieces();
    return 0;
}

UINT EffectsThread(LPVOID task)
{
    static_cast<CConversionTask*>(task)->RunEffectsChain();
    return 0;
}

BOOL CConversionTask::StartStageThread(AFX_THREADPROC entry, BOOL encoder)
{
    CConvRunState* run = g_pConvProg;
    CWinThread* thread = AfxBeginThread(entry, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread) {
        CString line;
        if (encoder)
            line.Format(L"An error occurred while encoding %s", (LPCWSTR)m_strOutput);
        else
            line = L"An error occurred while processing audio data";
        run->Fail(line);
        return FALSE;
    }
    // The worker waits on the thread's handle and then frees the object itself.
    thread->m_bAutoDelete = FALSE;
    // Busy before it runs: otherwise a consumer could see no producer and end early.
    if (encoder) {
        m_bEncoding = 1;
        m_bEncoderStarted = true;
        run->m_pEncoderThread.store(thread);
    } else {
        m_bEffecting = 1;
        run->m_pEffectsThread.store(thread);
    }
    thread->ResumeThread();
    return TRUE;
}

BOOL CConversionTask::RunTask()
{
    CConvRunState* run = g_pConvProg;
    g_pCurrentTask = this;
    m_bDecoding = 1;
    run->m_pEffectsThread.store(nullptr);
    BOOL result = FALSE;
    m_pRing = m_bNeedEffects ? g_pSoxRing : g_pDecoderRing;
    const UINT openFlags = CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone;
    try {
        if (run->m_nMode != CONV_MODE_JOIN) {
            if (!CheckSourceFile(m_strSource, openFlags)) {
                run->Stop();
            } else if (StartStageThread(m_bNeedEffects ? EffectsThread : EncoderThread, !m_bNeedEffects)) {
                result = DecodeToRing();
            }
        } else if (StartStageThread(EncoderThread, TRUE)) {
            result = TRUE;
            const INT_PTR count = m_pJoinFiles ? m_pJoinFiles->GetSize() : 0;
            for (INT_PTR i = 0; i < count && run->IsRunning(); ++i) {
                if (i > 0 && m_bNeedEffects) CConvRunState::WaitForStageThread(run->m_pEffectsThread, INFINITE);
                CString title;
                title.Format(L"Joining %d/%d", int(i + 1), int(count));
                run->SetTitle(title);
                const CFileToBeJoin& input = m_pJoinFiles->GetAt(i);
                m_strSource = input.m_strPath;
                if (!CheckSourceFile(m_strSource, openFlags)) {
                    result = FALSE;
                    break;
                }
                run->SetSourceLabel(m_strSource);
                m_nSrcChannels = input.m_nChannels;
                m_nSrcRate = input.m_nRate;
                m_bJoinFileDecoding = 1;
                if (m_bNeedEffects && !StartStageThread(EffectsThread, FALSE)) {
                    m_bJoinFileDecoding = 0;
                    result = FALSE;
                    break;
                }
                result = DecodeToRing();
                m_bJoinFileDecoding = 0;
                // A join without one of its inputs is not the file the user asked for.
                if (!result) break;
            }
        }
    } catch (...) {
        CString line;
        line.Format(L"An error occurred while decoding %s", (LPCWSTR)m_strSource);
        run->Fail(line);
        result = FALSE;
    }
    // A failed task stops the run here, so that the encoder does not finish a piece from it.
    if (!result) run->Stop();
    m_bJoinFileDecoding = 0;
    m_bDecoding = 0;
    return result;
}

void CConversionTask::EncodePieces()
{
    CConvRunState* run = g_pConvProg;
    m_bEncoding = 1;
    try {
        if (run->m_nMode != CONV_MODE_JOIN) {
            const CString base = m_strOutput.Left(m_strOutput.GetLength() >= 4 ? m_strOutput.GetLength() - 4 : 0);
            for (int piece = 1; run->IsRunning(); ++piece) {
                // Wait until the piece has audio or the source is used up: a piece that ended
                // exactly at the end of the audio is not followed by an empty one, and a source
                // that fails before its first sample (not an MP3) leaves no file.
                while (run->IsRunning() && m_pRing->Readable() == 0 && (m_bDecoding.load() || m_bEffecting.load()))
                    Sleep(1);
                // The producers before the running flag: a failing decoder stops the run before
                // it clears its busy flag, so an idle producer with the run still going is a
                // source that really ended.
                const bool producing = m_bDecoding.load() || m_bEffecting.load();
                if (!run->IsRunning()) break;
                const bool usedUp = !producing && m_pRing->Readable() == 0;
                // A cut whose section lies past the audio that is really there (a download that
                // broke off, whose header promises more) would be a piece without audio.
                if (usedUp && m_nCutLength != 0) {
                    ReportNothingToCut();
                    break;
                }
                // A split of a source without a single sample still gives its one (empty) piece.
                if (piece > 1 && usedUp) break;
                CString name;
                name.Format(L"%s  Section %d.mp3", (LPCWSTR)base, piece);
                if (PathFileExistsW(name)) name = MakeUniqueName(name);
                run->SetDestinationLabel(name);
                if (!EncodePiece(name, piece)) break;
                if (m_nCutLength != 0) break;
            }
        } else if (m_nOutputKind == OUTPUT_KIND_MP3) {
            EncodePiece(m_strOutput, 1);
        }
        if (run->IsRunning()) ReportShortSource();
    } catch (...) {
        CString line;
        line.Format(L"An error occurred while encoding %s", (LPCWSTR)m_strOutput);
        run->Fail(line);
    }
    m_bEncoding = 0;
}

void CConversionTask::ReportNothingToCut()
{
    const uint64_t perSecond = uint64_t(uint32_t(m_nSrcRate)) * uint64_t(uint32_t(m_nSrcChannels));
    const uint64_t at = perSecond ? m_nCutStart / perSecond : 0;
    CString line;
    line.Format(L"Nothing to cut: the section from %02u:%02u:%02u lies past the end of the audio found in %s.",
                unsigned(at / 3600), unsigned(at / 60 % 60), unsigned(at % 60), (LPCWSTR)m_strSource);
    g_pConvProg->Fail(line);
}

void CConversionTask::ReportShortSource()
{
    CConvRunState* run = g_pConvProg;
    const uint64_t done = run->m_nTaskDoneSamples.load();
    const uint64_t expected = m_nTotalSamples;
    if (done >= expected) return;
    // The expected length comes from a probe of the stream; a frame or two of difference (the
    // encoder delay of the source, rounding of the rate conversion) is no news. A second and one
    // percent missing is a source that ended early, for instance a download that broke off.
    const uint64_t missing = expected - done;
    const uint64_t second = uint64_t(uint32_t(m_nOutRate)) * uint64_t(uint32_t(m_nOutChannels));
    if (missing <= second || missing * 100 <= expected) return;
    CString line;
    line.Format(L"The source ended early: %.2f secs of audio expected, %.2f secs found.",
                double(SamplesToSeconds(expected)), double(SamplesToSeconds(done)));
    run->PostLog(line, LOG_INFO);
    // The bars go on to the end of the task instead of staying where the audio ended.
    run->m_nDoneSamples += missing;
    run->m_nTaskDoneSamples += missing;
    run->PostProgress(100.0f, run->m_nRunTotalSamples.load()
                                  ? float(double(run->m_nDoneSamples.load()) * 100.0 / double(run->m_nRunTotalSamples.load()))
                                  : 0.0f,
                      TRUE);
}

CString MakeUniqueName(const CString& path)
{
    // The extension is what follows the last dot of the file name (not of a folder name).
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'\\') > path.ReverseFind(L'/') ? path.ReverseFind(L'\\') : path.ReverseFind(L'/');
    CString base = path, ext;
    if (dot > slash) {
        base = path.Left(dot);
        ext = path.Mid(dot);
    }
    CString candidate;
    for (int k = 2;; ++k) {
        candidate.Format(L"%s (%d)%s", (LPCWSTR)base, k, (LPCWSTR)ext);
        if (!PathFileExistsW(candidate)) return candidate;
    }
}

BOOL CreateFolderTree(const wchar_t* path)
{
    const size_t length = path ? wcslen(path) : 0;
    if (length == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // A working copy of any length (folders deeper than MAX_PATH are made where the system
    // allows such paths), cut at each separator in turn to make the parents first.
    std::vector<wchar_t> copy(path, path + length + 1);
    wchar_t* const buffer = copy.data();
    wchar_t* const end = buffer + length;
    wchar_t* p = end;
    bool descending = true;  // still looking for the first folder that exists or can be made
    for (;;) {
        const BOOL created = CreateDirectoryW(buffer, nullptr);
        const DWORD error = created ? ERROR_SUCCESS : GetLastError();
        // Once a parent stands, a child that still has "no path" sits under a file: give up
        // instead of going round for ever.
        if (!created && error == ERROR_PATH_NOT_FOUND && descending) {
            // Make the parent first.
            wchar_t* q = p - 1;
            while (q > buffer && *q != L'\\' && *q != L'/') --q;
            if (q <= buffer) return FALSE;
            *q = 0;
            p = q;
            continue;
        }
        if (!created && error != ERROR_ALREADY_EXISTS) return FALSE;
        if (p == end) break;
        descending = false;
        *p = L'\\';
        p += wcslen(p);
    }
    // A file of that name is no folder to write into.
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
