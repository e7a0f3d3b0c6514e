#pragma once
// A window of the program, standing for one Qt widget. The widget is owned by its Qt parent (or by
// this object for a top-level window); the CWnd object itself is owned by the program.
#include "framework/core/CString.h"
#include "framework/ui/resources/AfxRes.h"
#include "framework/ui/windows/CCmdTarget.h"

class EditWidget;
class QWidget;

struct CRect {
    int left{0}, top{0}, right{0}, bottom{0};
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct CSize {
    int cx{0}, cy{0};
};

struct CREATESTRUCT {
    DWORD style{0};
    DWORD dwExStyle{0};
    int x{0}, y{0}, cx{0}, cy{0};
    CString lpszName;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The Qt widget, or null before creation / after destruction.
    QWidget* GetWidget() const { return m_pWidget; }
    BOOL IsCreated() const { return m_pWidget != nullptr; }

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL DestroyWindow();

    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;  // bytes of code page 932
    void SetWindowText(const char* lpszString);

    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void SetFocus();
    void GetClientRect(CRect* lpRect) const;
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetParent() const { return m_pParent; }
    void SetForegroundWindow();

    // Named window properties (the single-instance marker).
    BOOL SetProp(const char* lpString, long long hData);
    long long GetProp(const char* lpString) const;
    long long RemoveProp(const char* lpString);

    // The CWnd that stands for a widget, if any.
    static CWnd* FromWidget(const QWidget* pWidget);

protected:
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual void OnDestroy();

    // Binds this object to its widget; the framework calls it when it makes the widget.
    void Attach(QWidget* pWidget, CWnd* pParent);
    void Detach();

    QWidget* m_pWidget{nullptr};
    // The adapter of m_pWidget when that is an edit, kept from Attach so that each call on a log
    // finds it without a lookup.
    EditWidget* m_pEdit{nullptr};
    CWnd* m_pParent{nullptr};
    friend class CWndAccess;
};
