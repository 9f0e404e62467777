// Process-wide list of this computer's own network shares, answering whether a path is shared.
#pragma once
#include <afx.h>
#include <lmcons.h>
#include <lmshare.h>
#include <lmerr.h>

class CShareEnumerator
{
public:
    typedef NET_API_STATUS(WINAPI* PFN_NETSHAREENUM)(LMSTR, DWORD, LPBYTE*, DWORD, LPDWORD,
                                                      LPDWORD, LPDWORD);
    typedef NET_API_STATUS(WINAPI* PFN_NETAPIBUFFERFREE)(LPVOID);

    CShareEnumerator();
    virtual ~CShareEnumerator();

    // Reads the share list again.
    void Refresh();
    // TRUE when a disk or printer share (not an administrative one) has exactly this path,
    // compared without regard to case.
    BOOL IsShared(const CString& sPath);

    // Replaces the platform's enumeration and release functions (then reads the list again);
    // lets a caller answer in place of the platform.
    void SetEnumFunctions(PFN_NETSHAREENUM pfnEnum, PFN_NETAPIBUFFERFREE pfnFree);

    DWORD GetShareCount() const { return m_dwShares; }

protected:
    // Only the NT family exists for a 64-bit program, so only its enumeration is carried.
    BOOL m_bWinNT = FALSE;
    HMODULE m_hNetApi = nullptr;
    PFN_NETSHAREENUM m_pNTShareEnum = nullptr;
    PFN_NETAPIBUFFERFREE m_pNTBufferFree = nullptr;
    SHARE_INFO_502* m_pNTShareInfo = nullptr;
    DWORD m_dwShares = 0;

private:
    void ReleaseList();
};

extern CShareEnumerator g_ShareEnumerator;
