// The worker thread of a conversion run: runs the progress dialog's tasks one after another.
#include <shlwapi.h>

#include "ConvFormat.h"
#include "ConvProg.h"
#include "Settings.h"

namespace {

const int kSeparatorLength = 99;

}  // namespace

// Runs each task in turn on a copy of its entry, logging its start, time, speed and status; a task
// that fails clears m_bRunning, which ends the loop and skips the run's totals and the finished
// report.
void CConvProg::ConvertAll()
{
    Sleep(500);
    // The log's sizing timer must be started by the dialog's own thread, so the worker only posts
    // the request.
    PostMessage(WM_CONV_START_TIMER, 0, 0);

    const DWORD runStart = GetTickCount();
    m_dwRunStartTick = runStart;
    const BOOL join = m_nMode == CONV_MODE_JOIN;
    const int count = int(m_aTasks.GetSize());

    // m_nTaskIndex is part of the shared run state, so other readers always see the task now
    // running.
    for (m_nTaskIndex = 0; m_nTaskIndex < count && m_bRunning; ++m_nTaskIndex) {
        if (!join) PostLog(CString(L'-', kSeparatorLength), LOG_INFO);
        const DWORD taskStart = GetTickCount();

        CString title;
        // A join run leaves the title empty; the second of three cutting tasks reads "Cutting
        // 2/3".
        if (!join) title.Format(L"Cutting %d/%d", m_nTaskIndex.load() + 1, count);
        SetTitle(title);

        const int index = m_nTaskIndex;
        // The index is kept so that the array's entry can be reached again after the run, as the
        // join cleanup below does.
        CConversionTask copy(m_aTasks[index]);

        const int slash = copy.m_strOutput.ReverseFind(L'\\');
        // "C:\out\a.mp3" gives "C:\out"; an output without a backslash gives an empty folder.
        const CString folder = slash >= 0 ? copy.m_strOutput.Left(slash) : CString();
        // No folder part means the current folder, which exists.
        if (!folder.IsEmpty() && !PathFileExistsW(folder) && !CreateFolderTree(folder)) {
            CString line;
            line.Format(L"Fail to create folder %s !", folder.GetString());
            Fail(line);
            break;
        }

        // This points into the copy, so it is cleared below once the task's threads have ended and
        // before the copy goes out of scope.
        g_pDecoderBusy = join ? &copy.m_bJoinFileDecoding : &copy.m_bDecoding;

        // A join output picked in the save dialog was confirmed there; every other output gets
        // the first free name instead of overwriting.
        if ((!join || JoinLocInUse() != 0) && PathFileExistsW(copy.m_strOutput))
            copy.m_strOutput = MakeUniqueName(copy.m_strOutput);

        SetSourceLabel(copy.m_strSource);
        SetDestinationLabel(copy.m_strOutput);

        PostLog(join ? L"Start a new joining task." : L"Start a new cutting task.", LOG_INFO);
        CString header;
        if (join)
            header.Format(L"Destination: %s.", copy.m_strOutput.GetString());
        else
            header.Format(L"Source:  %s.", copy.m_strSource.GetString());
        PostLog(header, LOG_INFO);

        // The task's counters and both rings are reset before RunTask, so each task's speed counts
        // only its own audio.
        m_nTaskDoneSamples = 0;
        m_fTaskAudioSeconds = 0.0f;
        m_dwTaskStartTick = GetTickCount();
        if (g_pDecoderRing) g_pDecoderRing->Reset();
        if (g_pSoxRing) g_pSoxRing->Reset();

        if (!copy.RunTask()) m_bRunning = FALSE;

        if (copy.m_bNeedEffects) WaitForTaskThread(m_pEffectsThread, L"effects");
        // Both threads are waited for first, so the elapsed time covers all their work and nothing
        // still uses the copy.
        WaitForTaskThread(m_pEncoderThread, L"encoder");
        g_pDecoderBusy = nullptr;

        if (m_bRunning) {
            const float elapsed = TickSpanSeconds(taskStart, GetTickCount());
            // Thirty seconds of audio cut in ten seconds gives 3.00x; a zero span gives 0 instead
            // of a division by zero.
            const float speed = elapsed > 0.0f ? m_fTaskAudioSeconds / elapsed : 0.0f;
            CString line;
            line.Format(L"Time elapsed %.2f secs, speed %.2fx.", double(elapsed), double(speed));
            PostLog(line, LOG_INFO);
            PostLog(join ? L"Joining status: OK." : L"Cutting status: OK.", LOG_INFO);
        } else {
            PostLog(join ? L"Joining status: ERROR." : L"Cutting status: ERROR.", LOG_ERROR);
        }

        if (join) {
            // The join inputs are done with: free them here, and leave no pointer to them behind.
            delete copy.m_pJoinFiles;
            copy.m_pJoinFiles = nullptr;
            // With the array's pointer cleared, FreeJoinLists will not free this list a second
            // time.
            m_aTasks[index].m_pJoinFiles = nullptr;
        }
    }

    if (!m_bRunning) return;
    // A single task has already logged its own time and speed, so the totals add nothing.
    if (count >= 2) {
        PostLog(CString(L'-', kSeparatorLength), LOG_INFO);
        const float total = TickSpanSeconds(runStart, GetTickCount());
        const float speed = total > 0.0f ? m_fAudioSeconds / total : 0.0f;
        CString line;
        line.Format(L"Total time elapsed %.2f secs, overall speed %.2fx.", double(total), double(speed));
        PostLog(line, LOG_INFO);
    }
    PostFinished();
}
