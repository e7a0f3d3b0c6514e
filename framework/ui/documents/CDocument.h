#pragma once
// The data of one document and the hooks the framework calls on it (see CSingleDocTemplate for
// the order of the calls).
#include <vector>

#include "framework/core/CString.h"
#include "framework/core/CStringList.h"  // POSITION
#include "framework/ui/windows/CCmdTarget.h"

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Base: DeleteContents, clears the path and the modified flag, TRUE.
    virtual BOOL OnNewDocument();
    // Base: DeleteContents, then Serialize with a loading archive over the file; a file that cannot
    // be opened shows the framework's box and answers FALSE.
    virtual BOOL OnOpenDocument(const char* lpszPathName);
    virtual void DeleteContents();
    // Base: TRUE (the framework's own question about unsaved changes is not used by this program).
    virtual BOOL SaveModified();
    // Base: SaveModified.
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // Destroys the document's frames (their panes with them), DeleteContents, then the template
    // deletes the document: nothing may touch it after this returns.
    virtual void OnCloseDocument();

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const char* lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const char* lpszPathName, BOOL bAddToMRU = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views in the order they joined.
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    void AddView(CView* pView);
    void RemoveView(CView* pView);

    // Puts the document's title in front of each frame's own title.
    void UpdateFrameCounts();

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

private:
    friend class CDocTemplate;
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified{FALSE};
    CDocTemplate* m_pDocTemplate{nullptr};
    std::vector<CView*> m_views;
};
