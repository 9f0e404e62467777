#include "SystemImageList.h"
#include <shellapi.h>
#include <stdlib.h>

CSystemImageList g_SystemImageList;

CSystemImageList::CSystemImageList()
{
    // Any drive root answers with the handle of the shared small-icon list; the temporary
    // folder's drive is one that surely exists.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t drive[4] = {};
    _wsplitpath_s(temp, drive, 4, nullptr, 0, nullptr, 0, nullptr, 0);
    CString root(drive);
    if (root.IsEmpty() || root[root.GetLength() - 1] != L'\\')
        root += L'\\';
    SHFILEINFOW info = {};
    HIMAGELIST hList = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(root, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (hList)
        m_ImageList.Attach(hList);
}

CSystemImageList::~CSystemImageList()
{
    // The list belongs to the system: detach so that it is never destroyed here.
    m_ImageList.Detach();
}
