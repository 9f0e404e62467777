// Process-wide holder of the system's small-icon image list (attached, never owned).
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

class CSystemImageList
{
public:
    CSystemImageList();
    virtual ~CSystemImageList();

    CImageList* GetImageList() { return &m_ImageList; }

    CImageList m_ImageList;
};

extern CSystemImageList g_SystemImageList;
