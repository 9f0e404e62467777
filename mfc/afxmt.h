// Synchronisation objects: stand-ins for MFC's CSyncObject, CEvent, CCriticalSection and
// CSingleLock.
// Included by afx.h; including this first brings in afx.h, which then defines it.
#include "afx.h"
#ifndef _AFXMT_H_
#define _AFXMT_H_

// A waitable kernel object owned by the wrapper (closed when it is destroyed).
class CSyncObject : public CObject
{
public:
    ~CSyncObject() override
    {
        if (m_hObject)
            ::CloseHandle(m_hObject);
    }
    // TRUE when the object was signalled within the time-out.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE)
    {
        return ::WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0;
    }
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;

protected:
    CSyncObject() = default;
};

// CEvent: an event, auto-reset unless bManualReset; not signalled unless bInitiallyOwn.
class CEvent : public CSyncObject
{
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCTSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr)
    {
        m_hObject = ::CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
    }
    BOOL SetEvent() { return ::SetEvent(m_hObject); }
    BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
    BOOL PulseEvent() { return ::PulseEvent(m_hObject); }
    BOOL Unlock() override { return TRUE; }
};

// CCriticalSection: a process-local lock; Lock waits without a time-out.
class CCriticalSection : public CSyncObject
{
public:
    CCriticalSection() { ::InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() override { ::DeleteCriticalSection(&m_sect); }
    BOOL Lock(DWORD dwTimeout = INFINITE) override
    {
        (void)dwTimeout;
        ::EnterCriticalSection(&m_sect);
        return TRUE;
    }
    BOOL Unlock() override
    {
        ::LeaveCriticalSection(&m_sect);
        return TRUE;
    }
    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};

// CSingleLock: holds one synchronisation object locked for a scope.
class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE) : m_pObject(pObject)
    {
        if (bInitialLock)
            Lock();
    }
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD dwTimeout = INFINITE)
    {
        if (!m_bAcquired)
            m_bAcquired = m_pObject->Lock(dwTimeout);
        return m_bAcquired;
    }
    BOOL Unlock()
    {
        if (m_bAcquired)
            m_bAcquired = !m_pObject->Unlock();
        return !m_bAcquired;
    }
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};

#endif // _AFXMT_H_
