// CWinThread and AfxBeginThread.
#include "afx.h"
#include <process.h>
#include <mutex>

// What the running thread shares with its object: the procedure and parameter (copied, so the
// thread never reads an object that its owner may have deleted) and the object itself, cleared
// by the object's destructor under the lock.
struct CWinThread::Link
{
    std::mutex lock;
    CWinThread* owner;
    AFX_THREADPROC proc;
    LPVOID param;
};

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (m_link) {
        std::lock_guard<std::mutex> hold(m_link->lock);
        m_link->owner = nullptr;
    }
    if (m_hThread)
        CloseHandle(m_hThread);
}

unsigned __stdcall CWinThread::Start(void* p)
{
    std::shared_ptr<Link> link = std::move(*static_cast<std::shared_ptr<Link>*>(p));
    delete static_cast<std::shared_ptr<Link>*>(p);
    UINT result = link->proc(link->param);
    CWinThread* dead = nullptr;
    {
        std::lock_guard<std::mutex> hold(link->lock);
        if (link->owner && link->owner->m_bAutoDelete) {
            dead = link->owner;
            link->owner = nullptr;
        }
    }
    delete dead;
    return result;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (m_hThread)
        return FALSE; // one thread per object
    m_link = std::make_shared<Link>();
    m_link->owner = this;
    m_link->proc = m_pfnThreadProc;
    m_link->param = m_pThreadParams;
    auto* handOver = new std::shared_ptr<Link>(m_link);
    unsigned id = 0;
    uintptr_t h = _beginthreadex(lpSecurityAttrs, nStackSize, &CWinThread::Start, handOver,
                                 dwCreateFlags & CREATE_SUSPENDED, &id);
    if (!h) {
        delete handOver;
        m_link.reset();
        return FALSE;
    }
    m_hThread = (HANDLE)h;
    m_nThreadID = id;
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

DWORD CWinThread::SuspendThread()
{
    return ::SuspendThread(m_hThread);
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                                  UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    // Always created suspended, so that the priority is set before the procedure runs.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}
