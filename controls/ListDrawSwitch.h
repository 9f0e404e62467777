// CListDrawSwitch: whether the file list draws, and how drawing comes back on. The list keeps no
// other record of it: WM_SETREDRAW sent to the list and the list's own calls all come here.
//
// Off (WM_SETREDRAW FALSE): the list view draws nothing. A load switches it off while it runs
// (at its start, or for a drop at its closing sort), a sort and a command that changes many rows
// for their duration.
//
// Drawing comes back on in one of two ways:
//  - SwitchOn (WM_SETREDRAW TRUE): the list view draws again; the caller repaints what it
//    changed. Sorts from the header and list commands do this.
//  - SwitchOnInSteps, after a change of many rows: a load's end, and only there. The main
//    window's RestoreIdleState calls it once per load, whether the load ended by itself, was
//    cancelled or had to be stopped. Switching drawing on makes the list view lay out its
//    scroll bars for all the rows, and a full list takes a while to draw under Wine, so the
//    switch is made unseen (one message) and the list is then drawn in posted steps of its own
//    (the frame, the header in parts, the rows in bands); the window answers between them.
//
// DrawWhileOff steps (a loader that has just cleared the list) draw the list once as it is now,
// so that the old rows do not stay on the screen, and drawing is off again after them.
//
// Every switch off counts: steps posted before it are dropped (a load that begins meanwhile
// keeps drawing off, and its own end draws the list). A band still owed when something else
// invalidates the list is simply drawn with it.
#pragma once
#include <afxwin.h>

class CListDrawSwitch
{
public:
    // list: the list view, whose own procedure (DefWindowProc) gets the WM_SETREDRAW it must see.
    // nStepMessage: posted to the list for each step; the list hands it to TakePostedStep.
    CListDrawSwitch(CWnd& list, UINT nStepMessage);

    // The list view draws now (also during the steps of a drawing while off).
    BOOL IsOn() const { return m_bOn; }

    void SwitchOff();
    void SwitchOn();
    // FALSE when drawing was on already (nothing is done then).
    BOOL SwitchOnInSteps();
    // A posted step (wParam, lParam of nStepMessage).
    void TakePostedStep(WPARAM wParam, LPARAM lParam);

    // Drawing while off, each call a message of its own on the list's thread: BeginDrawWhileOff
    // (FALSE when drawing is on: nothing to do), DrawStep from 1 until it returns FALSE, then
    // SwitchOff.
    BOOL BeginDrawWhileOff();
    // One step of drawing the list: 1 the frame, then each part of the header, then each band of
    // rows. FALSE after the last.
    BOOL DrawStep(int nStep);

private:
    void SwitchListViewOnUnseen();
    void PrintIntoOnePixel();

    static const int kBands = 3;
    static const int kHeaderParts = 2;

    CWnd& m_list;
    const UINT m_nStepMessage;
    BOOL m_bOn;
    UINT m_nOffs;  // switches off so far; a posted step carries the count it was posted under
};
