// Per-column state of the report list for hiding and showing columns, and the display-order
// moves that hiding and showing make.
#pragma once
#include <afx.h>

struct ColumnState
{
    BYTE shown = 1;        // 1 shown, 0 hidden
    int savedWidth = 0;    // the width given at insertion, later the width before hiding
    int reshowLimit = -1;  // the column count when the column was hidden, -1 before that
};

// Hiding: the column moves to display position 0 (the others keep their relative order) and its
// re-show limit becomes the column count. order holds count column indexes by display position.
void MoveColumnOrderForHide(int* order, int count, int column, ColumnState* states);

// Showing: the column moves right past every position up to its re-show limit and past hidden
// columns. After a hide it ends at the last display position.
void MoveColumnOrderForShow(int* order, int count, int column, const ColumnState* states);

// Where a header item dragged to newPosition lands: hidden columns stay left of every shown one,
// so a shown column dropped at or left of the first shown position goes to that position.
int ClampDraggedColumnPosition(const int* order, int count, const ColumnState* states, int newPosition);
