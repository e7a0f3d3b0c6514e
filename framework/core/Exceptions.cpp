#include "framework/core/Exceptions.h"

#include <cerrno>
#include <string>

#include "framework/core/Cp932.h"
#include "framework/core/StringTable.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {
// Framework message ids: one per cause, the file name as %1.
constexpr UINT kFileMessageBase = 61856;     // file exception causes 0..14
constexpr UINT kArchiveMessageBase = 61872;  // archive exception causes 0..7

// Our own short Japanese words for the socket errors a link can meet (UTF-8; the C library's
// strerror would be English).
const char* ErrnoWords(LONG err) {
    switch (err) {
        case ECONNRESET:
            return "接続がﾘｾｯﾄされました";
        case ECONNREFUSED:
            return "接続が拒否されました";
        case ECONNABORTED:
            return "接続が中断されました";
        case EPIPE:
            return "接続が切れています";
        case ENOTCONN:
            return "接続されていません";
        case ETIMEDOUT:
            return "接続がﾀｲﾑｱｳﾄしました";
        case ENETUNREACH:
            return "ﾈｯﾄﾜｰｸに到達できません";
        case EHOSTUNREACH:
            return "ﾎｽﾄに到達できません";
        case ENETDOWN:
            return "ﾈｯﾄﾜｰｸがﾀﾞｳﾝしています";
        case EADDRINUSE:
            return "ｱﾄﾞﾚｽは使用中です";
        case EADDRNOTAVAIL:
            return "ｱﾄﾞﾚｽを割り当てられません";
        case EBADF:
        case ENOTSOCK:
            return "ｿｹｯﾄが無効です";
        case EINVAL:
            return "引数が無効です";
        case ENOMEM:
        case ENOBUFS:
            return "ﾒﾓﾘが不足しています";
        case EMFILE:
        case ENFILE:
            return "開いているﾌｧｲﾙが多すぎます";
        case EACCES:
        case EPERM:
            return "ｱｸｾｽが拒否されました";
        case ENOENT:
            return "ﾌｧｲﾙが見つかりません";
        default:
            return nullptr;
    }
}

BOOL FormatCause(UINT base, int cause, int lastCause, const CString& fileName, CString& rMessage) {
    if (cause < 0 || cause > lastCause) return FALSE;
    CString pattern;
    if (!AfxLoadString(base + static_cast<UINT>(cause), pattern)) return FALSE;
    rMessage = AfxFormatStrings(pattern, fileName.GetString());
    return TRUE;
}
}  // namespace

BOOL CException::GetErrorMessage(CString& /*rMessage*/) const {
    return FALSE;
}

// The cause's framework text, then the errno in words (or its number) in brackets. Without a file
// name the stream is a socket's, and the text names it so.
BOOL CFileException::GetErrorMessage(CString& rMessage) const {
    const CString name = m_strFileName.IsEmpty() ? CString(cp932::FromUtf8("ｿｹｯﾄ")) : m_strFileName;
    if (!FormatCause(kFileMessageBase, m_cause, 14, name, rMessage)) return FALSE;
    if (m_lOsError != 0) {
        const char* words = ErrnoWords(m_lOsError);
        const std::string detail = words ? std::string(words) : "ｴﾗｰ番号 " + std::to_string(m_lOsError);
        rMessage += cp932::FromUtf8("（" + detail + "）").c_str();
    }
    return TRUE;
}

BOOL CArchiveException::GetErrorMessage(CString& rMessage) const {
    return FormatCause(kArchiveMessageBase, m_cause, badSchema, m_strFileName, rMessage);
}

void AfxThrowUserException() {
    throw CUserException();
}

void AfxThrowFileException(int cause, LONG lOsError) {
    throw CFileException(cause, lOsError);
}

void AfxThrowArchiveException(int cause) {
    throw CArchiveException(cause);
}
