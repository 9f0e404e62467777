// Item records and item rules of the report list.
#include "ReportItemData.h"
#include <cstdlib>
#include <cwchar>

COLORREF ReportItemData::GetTextColor(int column) const
{
    if (column >= 0 && column < textColors.GetSize())
        return textColors[column];
    return ::GetSysColor(COLOR_WINDOWTEXT);
}

COLORREF ReportItemData::GetBackColor(int column) const
{
    if (column >= 0 && column < backColors.GetSize())
        return backColors[column];
    return ::GetSysColor(COLOR_WINDOW);
}

int ComposeItemStates(bool selected, bool checked, bool focused)
{
    // Each property sets exactly one of its two bits, so the result always has three bits set;
    // selected, unchecked and focused give 0x02 | 0x10 | 0x20 = 0x32.
    return (selected ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED) | (checked ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED) |
           (focused ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED);
}

bool ItemStatesMatch(int states, int filter)
{
    if (filter == 0)
        return false;
    if (filter & RC_ITEM_ALL)
        return true;
    // Every bit of the filter must be present: filter 0x0A (selected and checked) passes states
    // 0x2A but not 0x32.
    return (states & filter) == filter;
}

COLORREF StripeBackColor(int row, int column, int sortColumn, BOOL highlight, const CFileRecord* record)
{
    // A dead row takes its own colour before striping or the sort highlight are looked at.
    if (record && record->m_bDead)
        return RC_DEAD_ROW_COLOR;
    const bool sorted = highlight && column == sortColumn;
    // Stripes alternate by row index: row 3 in column 2, with highlight on and sortColumn 2, gets
    // the odd sorted colour; with sortColumn -1 no column counts as sorted.
    if (row % 2)
        return sorted ? RC_ODD_SORTED_COLOR : RC_ODD_COLOR;
    return sorted ? RC_EVEN_SORTED_COLOR : RC_EVEN_COLOR;
}

namespace {

// How far apart two colours are: the sum of the channel differences.
int ColorDistance(COLORREF a, COLORREF b)
{
    // The result runs from 0 for equal colours to 765 for white against black.
    return abs(int(GetRValue(a)) - int(GetRValue(b))) + abs(int(GetGValue(a)) - int(GetGValue(b))) +
           abs(int(GetBValue(a)) - int(GetBValue(b)));
}

}  // namespace

COLORREF InactiveSelectionBackColor(COLORREF btnFace, COLORREF light3d, COLORREF shadow)
{
    // Below this the eye hardly tells the selection from the row around it.
    const int kVisible = 32;
    static const COLORREF rows[] = {RC_EVEN_COLOR, RC_ODD_COLOR, RC_EVEN_SORTED_COLOR, RC_ODD_SORTED_COLOR,
                                    RC_DEAD_ROW_COLOR};
    // btnFace is tried before light3d; the first that stands at least kVisible from every row
    // colour wins, and shadow is returned without that test.
    for (COLORREF candidate : {btnFace, light3d})
    {
        bool visible = true;
        for (COLORREF row : rows)
            if (ColorDistance(candidate, row) < kVisible)
                visible = false;
        if (visible)
            return candidate;
    }
    return shadow;
}

CString FormatItemNumber(double value, int precision)
{
    CString text;
    if (precision < 0)
    {
        // %f gives six decimals; trimming zeros and then the dot turns 2.500000 into 2.5 and
        // 3.000000 into 3, while smaller fractions are rounded at the sixth decimal.
        text.Format(L"%f", value);
        text.TrimRight(L'0');
        text.TrimRight(L'.');
    }
    else
    {
        if (precision > 30)
            precision = 30;
        CString format;
        // With precision 2 this builds "%.2f", so 3.14159 becomes 3.14.
        format.Format(L"%%.%df", precision);
        text.Format(format, value);
    }
    return text;
}

BOOL NextEditCell(UINT key, bool shift, int row, int column, int rowCount, const UINT* editable,
                  int editableCount, int& newRow, int& newColumn)
{
    newRow = row;
    newColumn = column;
    if (rowCount <= 0)
        return FALSE;
    // place ends at the last index that matches the column, or -1 when the column is not in the
    // list.
    int place = -1;
    for (int i = 0; i < editableCount; ++i)
        if (static_cast<int>(editable[i]) == column)
            place = i;
    // A column outside the editable list (an edit the owner opened elsewhere): Tab acts as Up.
    if (key == VK_TAB && place < 0)
        key = VK_UP;
    switch (key)
    {
    case VK_TAB:
    {
        const int n = editableCount;
        // Tab wraps around the editable list and keeps the row: with three editable columns and
        // place 2, Tab picks index 0 and Shift+Tab index 1; adding n keeps the index non-negative
        // at place 0. An empty list leaves place at -1, so n is never zero here.
        newColumn = static_cast<int>(editable[shift ? (n + place - 1) % n : (place + 1) % n]);
        return TRUE;
    }
    case VK_UP:
        // Up and Down wrap and keep the column: with 5 rows, Up from row 0 gives row 4 and Down
        // from row 4 gives row 0.
        newRow = (row - 1 + rowCount) % rowCount;
        return TRUE;
    case VK_DOWN:
        newRow = (row + 1) % rowCount;
        return TRUE;
    default:
        return FALSE;
    }
}

LPCWSTR EmptyListTip(DWORD tickCount)
{
    static const LPCWSTR tips[10] = {
        L"Drag & Drop files and folders here",
        L"Add files by clicking the \"Add Files\" toolbar button",
        L"Add folder by clicking the \"Add Folder\" toolbar button",
        L"Add subfolders by clicking the \"Add SubFolders\" toolbar button",
        L"When you select one folder of the left folder tree, press the CTRL key at the same time, the "
        L"soft will search and add all audio files in the subfolders",
        L"When you select one folder of the left folder tree, press the SHIFT key at the same time, the "
        L"soft will NOT clear the existing file list",
        L"You can drag & drop files in the file list to Windows Explorer to copy these files",
        L"Right click items in the file list and click the floating popup menu to perform various file "
        L"operations",
        L"Click the column header to sort the file list",
        L"Right click the column header and click the floating popup menu to show/hide columns",
    };
    // The index steps once per 6000 ticks and cycles through the ten tips; tick count 125000 gives
    // 20 % 10, the first tip.
    return tips[(tickCount / 6000) % 10];
}
