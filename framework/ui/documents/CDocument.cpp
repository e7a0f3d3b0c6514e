/*
 * Keeps a document's title, path, modified flag and view list, with the base hooks that load and
 * close it. Frames are not stored but found through the views, so a document without views has no
 * frame to retitle or destroy. Loading passes the file through ReadFile and CArchive into
 * Serialize. Closing destroys the frames, empties the document and lets the template delete it.
 */
#include "framework/ui/documents/CDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "framework/core/CArchive.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/app/CWinApp.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "framework/ui/windows/CFrameWnd.h"
#include "framework/ui/windows/CView.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

namespace {

// The frames the views sit in, each once, in the views' order.
std::vector<CFrameWnd*> FramesOf(const std::vector<CView*>& views) {
    // A separate list, so OnCloseDocument can go on looping over it while views leave m_views.
    std::vector<CFrameWnd*> frames;
    for (CView* view : views) {
        CFrameWnd* frame = view->GetParentFrame();
        // Two panes in one frame give a single entry, so the frame is destroyed or retitled once.
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    return frames;
}

// A read-only file stream for loading a document.
class ReadFile : public CFile {
public:
    // Takes over the descriptor; the destructor closes it.
    explicit ReadFile(int fd) : m_fd(fd) {}
    ~ReadFile() override { ::close(m_fd); }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    UINT Read(void* lpBuf, UINT nCount) override {
        for (;;) {
            const ssize_t n = ::read(m_fd, lpBuf, nCount);
            if (n >= 0) return static_cast<UINT>(n);
            // A read interrupted by a signal is tried again. Zero, the end of the file, and short
            // counts go back to the caller as they are.
            if (errno != EINTR) AfxThrowFileException(CFileException::generic, errno);
        }
    }
    void Write(const void* /*lpBuf*/, UINT /*nCount*/) override {
        AfxThrowFileException(CFileException::generic, EBADF);
    }

private:
    int m_fd;
};

// Positions of the view list: index + 1, so that the first view is not null.
POSITION ToPosition(std::size_t index) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1));
}
std::size_t FromPosition(POSITION pos) {
    // Must not be given null: 0 - 1 would wrap to the largest value. GetNextView tests for null
    // first.
    return reinterpret_cast<std::uintptr_t>(pos) - 1;
}

}  // namespace

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // A view outliving its document must not reach back into it.
    for (CView* view : m_views) view->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* lpszPathName) {
    const int fd = ::open(lpszPathName, O_RDONLY | O_CLOEXEC);
    // Checked before DeleteContents, so a file that cannot be opened leaves the present contents
    // alone.
    if (fd < 0) {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK);
        return FALSE;
    }
    // Declared outside the try block, so it outlives the archive that reads from it, and each
    // return below closes the file.
    ReadFile file(fd);
    DeleteContents();
    SetModifiedFlag(TRUE);  // dirty while loading
    try {
        CArchive loadArchive(&file, CArchive::load);
        Serialize(loadArchive);
        loadArchive.Close();
    } catch (const CException&) {
        // Drops whatever Serialize had read before it failed; the earlier contents are already
        // gone by then.
        DeleteContents();
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents() {}

BOOL CDocument::SaveModified() {
    return TRUE;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* /*pFrame*/) {
    return SaveModified();
}

void CDocument::OnCloseDocument() {
    // Frames first: their panes leave the view list as they go.
    for (CFrameWnd* frame : FramesOf(m_views)) frame->DestroyWindow();
    DeleteContents();
    // Has to stay the last statement, since the template deletes this object during the call.
    if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char* lpszTitle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(const char* lpszPathName, BOOL /*bAddToMRU*/) {
    m_strPathName = lpszPathName != nullptr ? lpszPathName : "";
    const int slash = [&] {
        int last = -1;
        for (int i = 0; i < m_strPathName.GetLength(); ++i)
            if (m_strPathName[i] == '/') last = i;
        return last;
    }();
    // For "/docs/a.txt" the last slash is at 5 and the title becomes "a.txt". Without a slash the
    // index is -1, so Mid(0) keeps the whole name.
    SetTitle(m_strPathName.Mid(slash + 1));
}

POSITION CDocument::GetFirstViewPosition() const {
    return m_views.empty() ? nullptr : ToPosition(0);
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
    if (rPosition == nullptr) return nullptr;
    const std::size_t index = FromPosition(rPosition);
    // The list may have shrunk since the position was handed out; the walk then ends. Positions
    // are plain indexes, so removing an earlier view shifts the later ones.
    if (index >= m_views.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    rPosition = index + 1 < m_views.size() ? ToPosition(index + 1) : nullptr;
    return m_views[index];
}

void CDocument::AddView(CView* pView) {
    // A second join is ignored, so a view appears once in a walk and one RemoveView is enough.
    if (pView == nullptr || std::find(m_views.begin(), m_views.end(), pView) != m_views.end()) return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    const auto it = std::find(m_views.begin(), m_views.end(), pView);
    // A view that is not in this list keeps its m_pDocument, which may point to another document.
    if (it == m_views.end()) return;
    m_views.erase(it);
    pView->m_pDocument = nullptr;
}

void CDocument::UpdateFrameCounts() {
    for (CFrameWnd* frame : FramesOf(m_views)) frame->OnUpdateFrameTitle(TRUE);
}
