// Display-order moves of the report list's columns when they are hidden and shown again.
#include "ColumnState.h"

void MoveColumnOrderForHide(int* order, int count, int column, ColumnState* states)
{
    bool met = false;
    for (int i = count - 1; i >= 0; --i)
    {
        if (!met)
        {
            if (order[i] != column)
                continue;
            met = true;
            states[column].reshowLimit = count;
            continue;
        }
        // The column stands at i + 1: swap it one place to the left.
        order[i + 1] = order[i];
        order[i] = column;
    }
}

void MoveColumnOrderForShow(int* order, int count, int column, const ColumnState* states)
{
    int p = -1;
    for (int i = 0; i < count; ++i)
    {
        if (p < 0)
        {
            if (order[i] == column)
                p = i;
            continue;
        }
        if (i <= states[column].reshowLimit || !states[order[i]].shown)
        {
            order[p] = order[i];
            order[i] = column;
            p = i;
        }
    }
}

int ClampDraggedColumnPosition(const int* order, int count, const ColumnState* states, int newPosition)
{
    for (int i = 0; i < count; ++i)
    {
        if (states[order[i]].shown)
            return newPosition < i ? i : newPosition;
    }
    return newPosition;
}
