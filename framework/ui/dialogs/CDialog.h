#pragma once
// A modal dialog made from a dialog template. Every DoModal builds a fresh window from the
// template, runs a full nested event loop (socket notifications are handled inside it), destroys
// the window (OnDestroy) and returns the result given to EndDialog.
#include "framework/ui/windows/CWnd.h"

class CDataExchange;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or what EndDialog was given; -1 when the window could not be made.
    virtual int DoModal();
    // Base: fields to the controls; TRUE leaves the focus to the framework (first tab stop).
    virtual BOOL OnInitDialog();
    // Marks the result; the loop ends once the current notification has been handled.
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // IDOK and IDCANCEL (buttons, Enter, Esc, close box) reach OnOK and OnCancel here.
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    UINT GetTemplateID() const { return m_nIDTemplate; }

    // Framework use, as the session ends: every dialog still running, innermost first, ends as
    // its window goes (OnDestroy). The caller ends the process; their loops are not returned to.
    static void EndRunningDialogs();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    // EndDialog has been called in this run: the modal loop ends once control returns to it.
    bool IsEnding() const { return m_bEnded; }

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    void DestroyModalWindow();

    int m_nModalResult{-1};
    bool m_bEnded{false};
    friend class DialogWindow;
};
