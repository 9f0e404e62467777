/*
 * Copies and frees the network resource that an item record owns, so each record holds its own
 * strings: the copy constructor duplicates the other record's resource and the destructor frees
 * it.
 */
#include "FileTreeCtrlItemInfo.h"
#include <string.h>
#include <wchar.h>

namespace {
wchar_t* DupString(const wchar_t* text)
{
    if (!text)
        return nullptr;
    // The +1 takes in the terminating null, so wmemcpy copies it too: "ab" gives n = 3.
    size_t n = wcslen(text) + 1;
    wchar_t* copy = new wchar_t[n];
    wmemcpy(copy, text, n);
    return copy;
}
}  // namespace

NETRESOURCEW* CFileTreeCtrlItemInfo::CopyNetResource(const NETRESOURCEW* source)
{
    if (!source)
        return nullptr;
    NETRESOURCEW* copy = new NETRESOURCEW;
    copy->dwScope = source->dwScope;
    copy->dwType = source->dwType;
    copy->dwDisplayType = source->dwDisplayType;
    copy->dwUsage = source->dwUsage;
    // Each string is allocated with new[], which matches the delete[] in FreeNetResource.
    copy->lpLocalName = DupString(source->lpLocalName);
    copy->lpRemoteName = DupString(source->lpRemoteName);
    copy->lpComment = DupString(source->lpComment);
    copy->lpProvider = DupString(source->lpProvider);
    return copy;
}

void CFileTreeCtrlItemInfo::FreeNetResource(NETRESOURCEW* resource)
{
    if (!resource)
        return;
    delete[] resource->lpLocalName;
    delete[] resource->lpRemoteName;
    delete[] resource->lpComment;
    delete[] resource->lpProvider;
    delete resource;
}

// NetResource is deep-copied, so the two records never share one and each destructor frees only
// its own.
CFileTreeCtrlItemInfo::CFileTreeCtrlItemInfo(const CFileTreeCtrlItemInfo& other)
    : FullPath(other.FullPath),
      ItemName(other.ItemName),
      NetResource(CopyNetResource(other.NetResource)),
      NodeType(other.NodeType),
      ExtensionHidden(other.ExtensionHidden)
{
}

CFileTreeCtrlItemInfo::~CFileTreeCtrlItemInfo()
{
    FreeNetResource(NetResource);
    NetResource = nullptr;
}
