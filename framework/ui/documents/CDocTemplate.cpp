/*
 * Creates documents with their frames and, in the single-document template, owns one pair of them.
 * OpenDocumentFile makes the pair on the first call and reuses it later, running the document's
 * hooks and rechecking at several points that both still exist. A failed first start is undone by
 * AbandonFirstDocument, while a later failure keeps the open pair. Closing runs from
 * CloseAllDocuments through the document's OnCloseDocument and back into RemoveDocument, where
 * both are given up.
 */
#include "framework/ui/documents/CDocTemplate.h"

#include "framework/core/StringTable.h"
#include "framework/ui/app/CWinApp.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/documents/CDocument.h"
#include "framework/ui/windows/CCreateContext.h"
#include "framework/ui/windows/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

// Skips one newline per preceding field. For "App\nDoc\nNew" and docName (1), start becomes 4 and
// end 7, which gives "Doc". A field that is absent answers FALSE, but one that is present and
// empty answers TRUE with an empty string, so callers must test for both.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    rString.Empty();
    CString all;
    if (!AfxLoadString(m_nIDResource, all)) return FALSE;
    int start = 0;
    for (int field = 0; field < index; ++field) {
        const int next = all.Find('\n', start);
        if (next < 0) return FALSE;
        start = next + 1;
    }
    const int end = all.Find('\n', start);
    rString = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return TRUE;
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString title;
    if (!GetDocString(title, docName) || title.IsEmpty()) {
        if (!AfxLoadString(AFX_IDS_UNTITLED, title)) title = "Untitled";
    }
    pDocument->SetTitle(title);
}

CDocument* CDocTemplate::CreateNewDocument() {
    // This check is what makes the static_cast below valid, since CreateObject returns a plain
    // CObject.
    if (m_pDocClass == nullptr || !m_pDocClass->IsDerivedFrom(RUNTIME_CLASS(CDocument))) return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    if (object == nullptr) return nullptr;
    auto* doc = static_cast<CDocument*>(object);
    AttachDocument(doc);
    return doc;
}

void CDocTemplate::AttachDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = this;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc) {
    if (m_pFrameClass == nullptr || !m_pFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd))) return nullptr;
    // Held here until LoadFrame succeeds, so the early return on failure deletes the frame.
    std::unique_ptr<CObject> object(m_pFrameClass->CreateObject());
    if (object == nullptr) return nullptr;
    auto* frame = static_cast<CFrameWnd*>(object.get());
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = frame;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    static_cast<void>(object.release());  // the frame's window owns it now
    return frame;
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // Normally the document was closed already; otherwise close it the way the window's close does.
    if (m_pOnlyDoc != nullptr) AbandonFirstDocument();
    m_pFrame.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible) {
    // Remembered now because m_pOnlyDoc is filled just below; it later decides whether a failing
    // hook tears the pair down or leaves it alone.
    const bool created = m_pOnlyDoc == nullptr;
    if (created) {
        m_pOnlyDoc.reset(CreateNewDocument());
        if (m_pOnlyDoc == nullptr) {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
            return nullptr;
        }
        m_pFrame.reset(CreateNewFrame(m_pOnlyDoc.get()));
        if (m_pFrame == nullptr) {
            AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
            // Without this the next call would find a document, take it as already open and go on
            // without a frame.
            m_pOnlyDoc.reset();
            return nullptr;
        }
    }
    CDocument* doc = m_pOnlyDoc.get();
    CFrameWnd* frame = m_pFrame.get();
    // Each hook below may run a loop of its own (a box, a dialog, a blocking call): the document or
    // its frame may be gone when it returns, and nothing goes on with them then.
    const auto stillOpen = [&] {
        return doc != nullptr && m_pOnlyDoc.get() == doc && frame != nullptr && m_pFrame.get() == frame &&
               frame->IsCreated();
    };
    if (!created && (!doc->SaveModified() || !stillOpen())) return nullptr;

    if (lpszPathName == nullptr) {
        // Set before the hook, so an OnNewDocument override can still replace the title.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            if (created) AbandonFirstDocument();
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (created) AbandonFirstDocument();
            return nullptr;
        }
        if (!stillOpen()) return nullptr;
        // Done only after a successful load. In CDocument this also sets the title to the file
        // name, so no default title is needed on this branch.
        doc->SetPathName(lpszPathName);
    }
    if (!stillOpen()) return nullptr;

    CWinApp* app = AfxGetApp();
    // Only the first opening can claim the main window, and only when the application has none
    // yet.
    if (created && app != nullptr && app->m_pMainWnd == nullptr) app->m_pMainWnd = m_pFrame.get();
    m_pFrame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}

void CSingleDocTemplate::AbandonFirstDocument() {
    // The window goes while the document still exists, because its views may still refer to it.
    // m_pOnlyDoc is tested again afterwards.
    if (m_pFrame != nullptr && m_pFrame->IsCreated()) m_pFrame->DestroyWindow();
    if (m_pOnlyDoc != nullptr) {
        m_pOnlyDoc->DeleteContents();
        m_pOnlyDoc.reset();
    }
    m_pFrame.reset();
}

BOOL CSingleDocTemplate::SaveAllModified() {
    return m_pOnlyDoc == nullptr || m_pOnlyDoc->SaveModified();
}

void CSingleDocTemplate::CloseAllDocuments(BOOL /*bEndSession*/) {
    // OnCloseDocument ends in RemoveDocument, which empties m_pOnlyDoc, so nothing may use the
    // document after this call.
    if (m_pOnlyDoc != nullptr) m_pOnlyDoc->OnCloseDocument();
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDocument) {
    // The null test matters: with no document open, a null argument would equal m_pOnlyDoc and
    // release the frame.
    if (pDocument != m_pOnlyDoc.get() || pDocument == nullptr) return;
    // The frame's own handler may still be on the stack: its object goes once control is back
    // in the event loop. The document goes now; its caller touches it no more.
    if (m_pFrame != nullptr) {
        if (CWinApp* app = AfxGetApp()) {
            app->DeleteWhenIdle(std::unique_ptr<CObject>(m_pFrame.release()));
        } else {
            m_pFrame.reset();
        }
    }
    // Deletes the document whose OnCloseDocument may still be on the stack; the base version makes
    // this call its last step.
    m_pOnlyDoc.reset();
}
