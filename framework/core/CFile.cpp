/*
 * Reads advance m_readPos without discarding bytes, so a rewind can replay them.
 */
#include "framework/core/CFile.h"

#include <algorithm>
#include <cstring>

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    // With 10 bytes held and 8 read, asking for 5 gives 2.
    const std::size_t n = std::min<std::size_t>(nCount, m_bytes.size() - m_readPos);
    if (n == 0) return 0;
    std::memcpy(lpBuf, m_bytes.data() + m_readPos, n);
    m_readPos += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    m_bytes.append(static_cast<const char*>(lpBuf), nCount);
}
