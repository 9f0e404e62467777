// The record the report list keeps for every item (the caller's data word and per-cell colours),
// and the small rules about items that need no window: state flags, stripes, number texts and
// where the in-place editor goes next.
#pragma once
#include <afx.h>
#include <afxtempl.h>
#include "AppShared.h"

struct ReportItemData
{
    DWORD_PTR userData = 0;                  // the caller's data word
    CArray<COLORREF, COLORREF> textColors;   // one per column
    CArray<COLORREF, COLORREF> backColors;   // one per column

    // Text and back colour of a cell; columns without a slot draw in the system colours.
    COLORREF GetTextColor(int column) const;
    COLORREF GetBackColor(int column) const;
};

// Item state flags: one bit set for selection, check mark and focus.
enum
{
    RC_ITEM_ALL = 0x01,          // as a filter: every item
    RC_ITEM_SELECTED = 0x02,
    RC_ITEM_UNSELECTED = 0x04,
    RC_ITEM_CHECKED = 0x08,
    RC_ITEM_UNCHECKED = 0x10,
    RC_ITEM_FOCUSED = 0x20,
    RC_ITEM_UNFOCUSED = 0x40,
};

// The state flags of an item with these properties.
int ComposeItemStates(bool selected, bool checked, bool focused);

// Whether an item with the given states passes the filter: filter 0 passes nothing, a filter
// with RC_ITEM_ALL passes everything, any other filter needs all of its bits.
bool ItemStatesMatch(int states, int filter);

// Row stripe colours of the file list.
const COLORREF RC_DEAD_ROW_COLOR = 0xF1E1FF;
const COLORREF RC_ODD_SORTED_COLOR = 0xFAEEEB;
const COLORREF RC_ODD_COLOR = 0xFCF5F3;
const COLORREF RC_EVEN_SORTED_COLOR = 0xFDF8F7;
const COLORREF RC_EVEN_COLOR = 0xFFFFFF;

// Back colour of a cell in the striped list. record is the row's record or NULL (a row without
// a record is not dead); sortColumn is the primary sort column or -1.
COLORREF StripeBackColor(int row, int column, int sortColumn, BOOL highlight, const CFileRecord* record);

// Back colour of selected rows while the list has no focus: the system's colour for that
// (btnFace), unless it can hardly be told from one of the row colours above, as the light stripes
// and the pale button faces of today's colour schemes often are; then the next darker of the
// system's light-edge (light3d) and shadow colours that can.
COLORREF InactiveSelectionBackColor(COLORREF btnFace, COLORREF light3d, COLORREF shadow);

// Text of a number cell: precision < 0 gives the shortest fixed-point text ("2.5", "3"),
// otherwise that many decimals.
CString FormatItemNumber(double value, int precision);

// Where the in-place editor goes after a navigation key. key is VK_TAB, VK_UP or VK_DOWN; editable
// lists the editable columns in order. Returns FALSE when the key moves nothing (an empty list).
BOOL NextEditCell(UINT key, bool shift, int row, int column, int rowCount, const UINT* editable,
                  int editableCount, int& newRow, int& newColumn);

// The empty-list tip shown at this tick count; tips change every 6 seconds.
LPCWSTR EmptyListTip(DWORD tickCount);
