#pragma once
// Makes documents with their frame and panes from three run-time classes and one resource id, and
// calls the document's hooks in the framework's order:
//   new:   document, frame (hidden; OnCreate builds the panes), title "Untitled", OnNewDocument;
//          FALSE destroys the frame and deletes the document, TRUE shows the frame as main window.
//   again: (File > New with the document open) SaveModified; FALSE changes nothing; else retitle,
//          OnNewDocument; FALSE leaves everything as it is, TRUE activates the frame.
//   open:  as new, but OnOpenDocument(path) instead of OnNewDocument.
#include <memory>

#include "framework/core/CString.h"
#include "framework/ui/windows/CCmdTarget.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    // Null path: a new document. Null result: nothing was made (or the open one stays as it was).
    virtual CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual BOOL SaveAllModified() = 0;
    // bEndSession: the session ends; the frames are left to the platform.
    virtual void CloseAllDocuments(BOOL bEndSession) = 0;
    virtual CDocument* GetOnlyDocument() const = 0;

    // Field of the document string (resource nIDResource), fields separated by "\n".
    BOOL GetDocString(CString& rString, DocStringIndex index) const;
    UINT GetResourceID() const { return m_nIDResource; }
    // Title "Untitled" (string 61443), or the document string's own document name.
    virtual void SetDefaultTitle(CDocument* pDocument);

    // The template gives a closed document up here; it is deleted at once.
    virtual void RemoveDocument(CDocument* pDocument) = 0;

protected:
    CDocument* CreateNewDocument();
    // Frame hidden; null after box 61700 when it could not be made.
    CFrameWnd* CreateNewFrame(CDocument* pDoc);
    void AttachDocument(CDocument* pDoc);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible = TRUE) override;
    BOOL SaveAllModified() override;
    void CloseAllDocuments(BOOL bEndSession) override;
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc.get(); }
    CFrameWnd* GetOnlyFrame() const { return m_pFrame.get(); }
    void RemoveDocument(CDocument* pDocument) override;

private:
    // Undoes a failed first start: destroys the frame (panes, DeleteContents) and deletes the document.
    void AbandonFirstDocument();
    std::unique_ptr<CDocument> m_pOnlyDoc;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
