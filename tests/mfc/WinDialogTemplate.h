// Builds dialog templates in memory, so tests need no resource script.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class DialogTemplateBuilder {
public:
    // Dialog units; a DS_SETFONT dialog with "MS Shell Dlg" 8 pt.
    DialogTemplateBuilder(DWORD style, int x, int y, int cx, int cy, const wchar_t* title)
    {
        DLGTEMPLATE t = {};
        t.style = style | DS_SETFONT;
        t.x = (short)x;
        t.y = (short)y;
        t.cx = (short)cx;
        t.cy = (short)cy;
        AddRaw(&t, sizeof(t));
        Add(0);  // no menu
        Add(0);  // standard class
        AddString(title);
        Add(8);
        AddString(L"MS Shell Dlg");
    }

    // atom: 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box.
    DialogTemplateBuilder& Item(WORD atom, DWORD style, int x, int y, int cx, int cy, WORD id,
                                const wchar_t* text = L"")
    {
        AlignDword();
        DLGITEMTEMPLATE it = {};
        it.style = style | WS_CHILD;
        it.x = (short)x;
        it.y = (short)y;
        it.cx = (short)cx;
        it.cy = (short)cy;
        it.id = id;
        AddRaw(&it, sizeof(it));
        Add(0xFFFF);
        Add(atom);
        AddString(text);
        Add(0);  // no creation data
        reinterpret_cast<DLGTEMPLATE*>(m_words.data())->cdit++;
        return *this;
    }

    // An item of a registered window class, given by name.
    DialogTemplateBuilder& Item(const wchar_t* className, DWORD style, int x, int y, int cx, int cy, WORD id,
                                const wchar_t* text = L"")
    {
        AlignDword();
        DLGITEMTEMPLATE it = {};
        it.style = style | WS_CHILD;
        it.x = (short)x;
        it.y = (short)y;
        it.cx = (short)cx;
        it.cy = (short)cy;
        it.id = id;
        AddRaw(&it, sizeof(it));
        AddString(className);
        AddString(text);
        Add(0);
        reinterpret_cast<DLGTEMPLATE*>(m_words.data())->cdit++;
        return *this;
    }

    LPCDLGTEMPLATE Get() const { return reinterpret_cast<LPCDLGTEMPLATE>(m_words.data()); }

private:
    void Add(WORD w) { m_words.push_back(w); }
    void AddRaw(const void* p, size_t n)
    {
        const WORD* w = static_cast<const WORD*>(p);
        m_words.insert(m_words.end(), w, w + n / 2);
    }
    void AddString(const wchar_t* s)
    {
        for (; *s; ++s) Add((WORD)*s);
        Add(0);
    }
    void AlignDword()
    {
        if (m_words.size() % 2) Add(0);
    }
    std::vector<WORD> m_words;
};

// Delivers every message waiting for this thread (without blocking).
inline void PumpPending()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}
