#pragma once
// The byte stream an archive works on. Read returns what it got (0 at the end); Write takes all
// bytes or throws CFileException.
#include <string>

#include "framework/core/CObject.h"

class CFile : public CObject {
public:
    ~CFile() override = default;
    virtual UINT Read(void* lpBuf, UINT nCount) = 0;
    virtual void Write(const void* lpBuf, UINT nCount) = 0;
    virtual void Flush() {}
    // An archive brackets each record it loads (bLoading) or stores (CArchive::Record), so that a
    // stream which waits for its peer can bound the wait for the whole rest of a record, not for
    // each piece of it. One record per direction at a time; a memory file has nothing to wait for.
    virtual void BeginRecord(bool bLoading) { (void)bLoading; }
    virtual void EndRecord(bool bLoading) { (void)bLoading; }
};

// An in-memory stream: reads come from the front of the held bytes, writes are appended.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;

    const std::string& bytes() const { return m_bytes; }
    void reset(std::string bytes) {
        m_bytes = std::move(bytes);
        m_readPos = 0;
    }
    void rewind() { m_readPos = 0; }
    void clear() {
        m_bytes.clear();
        m_readPos = 0;
    }

private:
    std::string m_bytes;
    std::size_t m_readPos{0};
};
