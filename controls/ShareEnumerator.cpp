/*
 * Loads the platform's share-enumeration functions once, reads this computer's share list into a
 * buffer the platform allocates, and answers path queries against that buffer. Refresh and
 * SetEnumFunctions both free the held list before reading a new one, so the list and m_dwShares
 * always come from the same read. The destructor frees the list before unloading the library whose
 * free function it may use.
 */
#include "ShareEnumerator.h"

// Built during static initialization, so the first read of the share list happens before any
// caller asks.
CShareEnumerator g_ShareEnumerator;

CShareEnumerator::CShareEnumerator()
{
    OSVERSIONINFOW osvi = {};
    osvi.dwOSVersionInfoSize = sizeof(osvi);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    m_bWinNT = ::GetVersionExW(&osvi) && osvi.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma GCC diagnostic pop
    // A 64-bit program only ever runs on the NT family; the share library of the older
    // systems cannot be loaded into it, so there is nothing to do outside NT.
    if (m_bWinNT)
    {
        m_hNetApi = ::LoadLibraryW(L"NETAPI32.dll");
        if (m_hNetApi)
        {
            // Either lookup may fail and leave its pointer null; with no enumeration function,
            // Refresh reads nothing and IsShared answers FALSE.
            m_pNTShareEnum = reinterpret_cast<PFN_NETSHAREENUM>(
                reinterpret_cast<void*>(::GetProcAddress(m_hNetApi, "NetShareEnum")));
            m_pNTBufferFree = reinterpret_cast<PFN_NETAPIBUFFERFREE>(
                reinterpret_cast<void*>(::GetProcAddress(m_hNetApi, "NetApiBufferFree")));
        }
    }
    Refresh();
}

CShareEnumerator::~CShareEnumerator()
{
    ReleaseList();
    if (m_hNetApi)
        ::FreeLibrary(m_hNetApi);
}

void CShareEnumerator::ReleaseList()
{
    if (m_pNTShareInfo && m_pNTBufferFree)
        m_pNTBufferFree(m_pNTShareInfo);
    // Cleared in every case, so a second ReleaseList frees nothing twice.
    m_pNTShareInfo = nullptr;
}

void CShareEnumerator::SetEnumFunctions(PFN_NETSHAREENUM pfnEnum, PFN_NETAPIBUFFERFREE pfnFree)
{
    // The old list is released with the old free function before the functions are replaced,
    // because the old enumeration function allocated it.
    ReleaseList();
    m_dwShares = 0;
    m_pNTShareEnum = pfnEnum;
    m_pNTBufferFree = pfnFree;
    Refresh();
}

void CShareEnumerator::Refresh()
{
    m_dwShares = 0;
    ReleaseList();
    if (!m_pNTShareEnum)
        return;
    DWORD dwRead = 0, dwTotal = 0;
    LPBYTE pList = nullptr;
    NET_API_STATUS status =
        m_pNTShareEnum(nullptr, 502, &pList, MAX_PREFERRED_LENGTH, &dwRead, &dwTotal, nullptr);
    if (status == NERR_Success)
    {
        m_pNTShareInfo = reinterpret_cast<SHARE_INFO_502*>(pList);
        m_dwShares = m_pNTShareInfo ? dwRead : 0;
    }
    else if (pList && m_pNTBufferFree)
    {
        // A failed call may still have allocated a buffer, which is freed here rather than kept.
        m_pNTBufferFree(pList);
    }
}

BOOL CShareEnumerator::IsShared(const CString& sPath)
{
    if (!m_pNTShareInfo || m_dwShares == 0)
        return FALSE;
    for (DWORD i = 0; i < m_dwShares; i++)
    {
        const SHARE_INFO_502& share = m_pNTShareInfo[i];
        if (!share.shi502_path)
            continue;
        // An administrative share such as C$ carries STYPE_SPECIAL in its type, so it equals
        // neither value and is skipped. Paths are compared whole: "C:\Data\" does not match a
        // share of "C:\Data".
        if ((share.shi502_type == STYPE_DISKTREE || share.shi502_type == STYPE_PRINTQ) &&
            sPath.CompareNoCase(share.shi502_path) == 0)
            return TRUE;
    }
    return FALSE;
}
