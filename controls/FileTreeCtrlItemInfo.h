// The record held as item data of every folder-tree item.
#pragma once
#include <afx.h>
#include <winnetwk.h>

class CFileTreeCtrlItemInfo
{
public:
    enum NodeTypes : BYTE
    {
        Desktop = 0,
        Network = 1,
        MyDocuments = 2,
        MyComputer = 3,
        Profile = 4,
        File = 5,
        Folder = 6,
        Drive = 7,
        Unknown = 8
    };

    CFileTreeCtrlItemInfo() = default;
    CFileTreeCtrlItemInfo(const CFileTreeCtrlItemInfo& other);
    CFileTreeCtrlItemInfo& operator=(const CFileTreeCtrlItemInfo&) = delete;
    virtual ~CFileTreeCtrlItemInfo();

    // Deep copy of a network resource (its four strings duplicated; null strings stay null).
    static NETRESOURCEW* CopyNetResource(const NETRESOURCEW* source);
    static void FreeNetResource(NETRESOURCEW* resource);

    CString FullPath;
    CString ItemName;
    NETRESOURCEW* NetResource = nullptr;
    BYTE NodeType = Unknown;
    BYTE ExtensionHidden = 0;
};
