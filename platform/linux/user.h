// User-interface operations of the layer (implemented in platform/qt/).
#pragma once

#include "platform/linux/types.h"

// Modal dialog from a template of the module's resources.
INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR templ, HWND owner, DLGPROC proc, LPARAM param);
// Ends the modal loop of that dialog, which then returns result.
BOOL EndDialog(HWND dlg, INT_PTR result);
void PostQuitMessage(int code);

// A modal message box over the owner; the id of the button pressed, or 0 when
// no box can be shown (no display).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Messages, handled before the call returns.
LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
// HWND_BROADCAST posts to every top-level window of this process and of the
// user's other processes over the layer; a registered message reaches those
// that registered the same name.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
// One number from 0xC000 for each name (any case); between processes the
// message travels by its name, so each sees its own number for it.
UINT RegisterWindowMessageA(LPCSTR name);
// This process's top-level windows, until the callback returns FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp);
BOOL SetForegroundWindow(HWND wnd);
// The keyboard focus to that window; the one that had it, or NULL.
HWND SetFocus(HWND wnd);
// The layer has no foreground lock to lift: always TRUE.
BOOL AllowSetForegroundWindow(DWORD pid);

// Controls and windows
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND wnd);
BOOL EnableWindow(HWND wnd, BOOL enable);
BOOL IsWindowEnabled(HWND wnd);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
BOOL ShowWindow(HWND wnd, int cmd);
BOOL IsWindowVisible(HWND wnd);
int GetWindowTextA(HWND wnd, LPSTR buf, int max);
// Edit boxes, static texts, buttons and dialogs (the caption); an edit box
// tells its dialog EN_CHANGE, as when typed into.
BOOL SetWindowTextA(HWND wnd, LPCSTR text);
BOOL GetWindowRect(HWND wnd, LPRECT rect);
DWORD SetClassLongA(HWND wnd, int index, LONG value);
ULONG_PTR SetClassLongPtrA(HWND wnd, int index, LONG_PTR value);

// The scroll box's position in a window's scroll bar (SB_HORZ, SB_VERT).
int GetScrollPos(HWND wnd, int bar);

// Text measured in a window's device context, in the font selected there.
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);

// SM_CMONITORS alone: the screens that windows can be shown on, 0 where no
// display can be reached (that reason told once on stderr); other indexes 0.
int GetSystemMetrics(int index);

// Pop-up menus. TrackPopupMenu shows the menu at (x, y) in screen pixels and
// waits for a pick: with TPM_RETURNCMD it returns the item's id (0 for none),
// otherwise it posts WM_COMMAND with that id to the window.
HMENU CreatePopupMenu(void);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// Sets or clears an item's mark (MF_CHECKED, MF_UNCHECKED; the item by
// MF_BYCOMMAND or MF_BYPOSITION): its mark before, or (DWORD)-1 for no such item.
// An item marked either way is a check item from then on.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND wnd, const RECT* rect);
BOOL DestroyMenu(HMENU menu);
BOOL GetCursorPos(LPPOINT point);

// Windows made by class name: the tooltip control (TOOLTIPS_CLASSA), whose
// tools show their text as the tooltip of their window; and controls of a
// dialog ("Button", "Static", "ScrollBar" with parent a dialog, menu its id,
// position in its client pixels), after its template's in the tab order.
// Any other class is ERROR_CANNOT_FIND_WND_CLASS.
HWND CreateWindowExA(DWORD exStyle, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param);
// A control made by CreateWindowExA or its template goes with its widget.
BOOL DestroyWindow(HWND wnd);
// A dialog's x, y are its place on the screen and cx, cy its window's size,
// frame included; a control's are in its dialog's client pixels.
BOOL SetWindowPos(HWND wnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND wnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL GetClientRect(HWND wnd, LPRECT rect);
// Dialog units of that dialog's font to its pixels.
BOOL MapDialogRect(HWND dlg, LPRECT rect);
// SPI_GETWORKAREA alone: the primary screen's free area, in pixels.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID out, UINT winIni);
// The scroll bar control's (SB_CTL) range, page and position; it tells its
// dialog WM_VSCROLL, the new place asked with SB_THUMBTRACK's HIWORD.
int SetScrollInfo(HWND wnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND wnd, int bar, LPSCROLLINFO info);

// Timers
UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND wnd, UINT_PTR id);

// Resources
HICON LoadIconA(HINSTANCE inst, LPCSTR name);

// Shell and common controls
BOOL Shell_NotifyIconA(DWORD msg, PNOTIFYICONDATAA data);
void InitCommonControls(void);

// The open-file dialog over the owner, modal: ofn's filter, title, folder
// and flags; the full path of the chosen file into lpstrFile.
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
// Why the last GetOpenFileNameA returned FALSE: 0 when the user cancelled.
DWORD CommDlgExtendedError(void);

// Text
int wsprintfA(LPSTR out, LPCSTR fmt, ...);
