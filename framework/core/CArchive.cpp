#include "framework/core/CArchive.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "framework/core/Cp932.h"
#include "framework/core/Exceptions.h"

namespace {

constexpr std::size_t kMinBufSize = 16;
// A text that does not fit the buffer grows by at least this much at a time (see ReadText).
constexpr std::size_t kGrowStep = std::size_t{64} * 1024;

[[noreturn]] void ThrowBound() {
    throw CFileException(CFileException::generic, EMSGSIZE);
}
[[noreturn]] void ThrowEnd() {
    throw CArchiveException(CArchiveException::endOfFile);
}

}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nMode(nMode),
      m_pFile(pFile),
      m_bufSize(std::max(kMinBufSize, static_cast<std::size_t>(std::max(nBufSize, 0)))) {
    if (lpBuf != nullptr && static_cast<std::size_t>(nBufSize) == m_bufSize) {
        m_buf = static_cast<BYTE*>(lpBuf);
    } else {
        m_owned = std::make_unique_for_overwrite<BYTE[]>(m_bufSize);
        m_buf = m_owned.get();
    }
    if (IsLoading()) {
        m_rcur = m_rlim = m_buf;
    } else {
        m_wcur = m_buf;
        m_wlim = m_buf + m_bufSize;
    }
}

CArchive::~CArchive() {
    if (m_aborted) return;
    // A destructor cannot report a failed stream; the links abort after any failure anyway.
    try {
        Flush();
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
}

void CArchive::Flush() {
    if (IsLoading()) {
        m_rcur = m_rlim = m_buf;
        return;
    }
    if (m_pFile == nullptr) return;
    WriteBuffer();
    m_pFile->Flush();
}

void CArchive::Abort() {
    m_pFile = nullptr;
    m_owned.reset();
    m_buf = m_rcur = m_rlim = m_wcur = m_wlim = nullptr;
    m_aborted = true;
}

void CArchive::Close() {
    if (!m_aborted) Flush();
    Abort();
}

void CArchive::RequireFile() const {
    if (m_pFile == nullptr) throw CArchiveException(CArchiveException::genericException);
}

// ---- storing ----

void CArchive::MakeRoom(std::size_t k) {
    if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly);
    RequireFile();
    WriteBuffer();
    (void)k;  // an empty buffer holds any fixed piece
}

void CArchive::WriteBuffer() {
    const auto n = static_cast<std::size_t>(m_wcur - m_buf);
    if (n == 0) return;
    m_pFile->Write(m_buf, static_cast<UINT>(n));
    m_wcur = m_buf;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly);
    if (nMax == 0) return;
    RequireFile();
    const auto* p = static_cast<const BYTE*>(lpBuf);
    std::size_t rest = nMax;
    const std::size_t take = std::min(rest, static_cast<std::size_t>(m_wlim - m_wcur));
    std::memcpy(m_wcur, p, take);
    m_wcur += take;
    p += take;
    rest -= take;
    if (rest == 0) return;
    // The buffer is full: send it, send whole buffers' worth directly, keep the tail.
    WriteBuffer();
    const std::size_t direct = rest - rest % m_bufSize;
    if (direct > 0) {
        m_pFile->Write(p, static_cast<UINT>(direct));
        p += direct;
        rest -= direct;
    }
    std::memcpy(m_wcur, p, rest);
    m_wcur += rest;
}

CArchive& CArchive::WriteString(const CString& s) {
    const std::size_t n = s.size();
    if (n > 0xFFFFFFFFu) ThrowBound();  // no length form can carry it
    const auto len = static_cast<DWORD>(n);
    if (len < wire::kByteEscape) {
        *this << static_cast<BYTE>(len);
    } else {
        *this << wire::kByteEscape;
        if (len <= wire::kStringWordMax) {
            *this << static_cast<WORD>(len);
        } else {
            *this << wire::kWordEscape << len;
        }
    }
    Write(s.data(), len);
    return *this;
}

// ---- loading ----

// Moves the unread bytes to the front and reads into the free rest until k bytes are there.
void CArchive::FillAtLeast(std::size_t k) {
    if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly);
    RequireFile();
    std::size_t avail = static_cast<std::size_t>(m_rlim - m_rcur);
    if (m_rcur != m_buf) {
        std::memmove(m_buf, m_rcur, avail);
        m_rcur = m_buf;
        m_rlim = m_buf + avail;
    }
    while (avail < k) {
        const auto ask = static_cast<UINT>(m_bufSize - avail);
        const UINT got = std::min(m_pFile->Read(m_rlim, ask), ask);
        if (got == 0) ThrowEnd();
        m_rlim += got;
        avail += got;
    }
}

// One stream read straight into p; the end of the stream inside a piece is an end-of-file.
std::size_t CArchive::ReadDirect(BYTE* p, std::size_t n) {
    const auto ask = static_cast<UINT>(std::min<std::size_t>(n, 0xFFFFFFFFu));
    const UINT got = std::min(m_pFile->Read(p, ask), ask);
    if (got == 0) ThrowEnd();
    return got;
}

// With the buffer drained: reads until it holds n bytes (n <= buffer size) or is full.
void CArchive::RefillFor(std::size_t n) {
    m_rcur = m_rlim = m_buf;
    while (static_cast<std::size_t>(m_rlim - m_buf) < n) {
        const auto ask = static_cast<UINT>(m_bufSize - static_cast<std::size_t>(m_rlim - m_buf));
        const UINT got = std::min(m_pFile->Read(m_rlim, ask), ask);
        if (got == 0) ThrowEnd();
        m_rlim += got;
    }
}

void CArchive::ReadExactly(void* lpBuf, UINT nMax) {
    if (nMax == 0) return;
    if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly);
    RequireFile();
    auto* p = static_cast<BYTE*>(lpBuf);
    std::size_t rest = nMax;
    const std::size_t take = std::min(rest, static_cast<std::size_t>(m_rlim - m_rcur));
    std::memcpy(p, m_rcur, take);
    m_rcur += take;
    p += take;
    rest -= take;
    if (rest == 0) return;
    for (std::size_t direct = rest - rest % m_bufSize; direct > 0;) {
        const std::size_t got = ReadDirect(p, direct);
        p += got;
        rest -= got;
        direct -= got;
    }
    if (rest == 0) return;
    RefillFor(rest);
    std::memcpy(p, m_rcur, rest);
    m_rcur += rest;
}

// Reads nBytes into out (string of bytes or of UTF-16 units) in the order the buffer rules give:
// buffered bytes, whole buffers' worth straight from the stream, the tail through the buffer.
// out grows as bytes arrive, to at most twice what is in hand plus kGrowStep and never past
// nBytes, each time into an exactly sized block: a declared length alone allocates little.
template <class Str>
void CArchive::ReadText(Str& out, std::size_t nBytes) {
    using Unit = typename Str::value_type;
    constexpr std::size_t kUnit = sizeof(Unit);
    const std::size_t total = nBytes / kUnit;
    std::size_t got = 0;  // bytes in hand
    auto room = [&] { return out.size() * kUnit - got; };
    auto grow = [&] {
        const std::size_t have = out.size();
        const std::size_t want = std::min(total, std::max(2 * have, have + kGrowStep / kUnit));
        Str bigger;
        bigger.reserve(want);
        bigger.assign(out.data(), have);
        bigger.resize(want);
        out.swap(bigger);
    };
    auto at = [&] { return reinterpret_cast<BYTE*>(out.data()) + got; };

    RequireFile();
    out.clear();
    const std::size_t take = std::min(nBytes, static_cast<std::size_t>(m_rlim - m_rcur));
    do grow();
    while (room() < take);
    if (take > 0) std::memcpy(at(), m_rcur, take);
    m_rcur += take;
    got = take;
    std::size_t rest = nBytes - got;
    for (std::size_t direct = rest - rest % m_bufSize; direct > 0;) {
        if (room() == 0) grow();
        const std::size_t n = ReadDirect(at(), std::min(direct, room()));
        got += n;
        rest -= n;
        direct -= n;
    }
    if (rest > 0) {
        RefillFor(rest);
        while (room() < rest) grow();
        std::memcpy(at(), m_rcur, rest);
        m_rcur += rest;
        got += rest;
    }
    out.resize(total);
}

DWORD CArchive::ReadLength(bool allowWide, bool& wide) {
    BYTE b{};
    *this >> b;
    if (b != wire::kByteEscape) return b;
    WORD w{};
    *this >> w;
    if (w == wire::kWideMarker) {
        if (!allowWide) ThrowBound();  // a wide text's length cannot itself be wide
        wide = true;
        return 0;
    }
    if (w != wire::kWordEscape) return w;
    DWORD dw{};
    *this >> dw;
    return dw;
}

DWORD CArchive::ReadStringSlow(CString& s, DWORD nMaxBytes, bool bToZero) {
    const DWORD limit = std::min(nMaxBytes, kMaxStringBytes);
    bool wide = false;
    const DWORD len = ReadLength(true, wide);
    if (!wide) {
        if (len > limit) ThrowBound();
        if (len <= static_cast<std::size_t>(m_rlim - m_rcur)) {
            // The usual case: one copy straight from the buffer, of only the bytes that are kept.
            const auto* text = reinterpret_cast<const char*>(m_rcur);
            const void* zero = bToZero ? std::memchr(text, 0, len) : nullptr;
            const std::size_t keep =
                zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : len;
            s.Assign(text, keep);
            m_rcur += len;
            return len;
        }
        CString text;
        ReadText(text, len);
        if (const auto zero = bToZero ? text.view().find('\0') : std::string_view::npos;
            zero != std::string_view::npos) {
            text.resize(zero);
            text.shrink_to_fit();  // a long declared text cut short keeps no room for the rest
        }
        s = std::move(text);
        return len;
    }
    bool inner = false;
    const std::uint64_t bytes = 2 * static_cast<std::uint64_t>(ReadLength(false, inner));
    if (bytes > limit) ThrowBound();
    std::u16string units;
    if (bytes > 0) ReadText(units, static_cast<std::size_t>(bytes));
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& u : units) u = static_cast<char16_t>(u >> 8 | u << 8);
    }
    if (const auto zero = units.find(u'\0'); zero != std::u16string::npos) units.resize(zero);
    s = CString(cp932::FromUtf16(units));
    return static_cast<DWORD>(bytes);
}

DWORD CArchive::ReadCountSlow(DWORD nMax) {
    WORD w{};
    *this >> w;
    DWORD n = w;
    if (w == wire::kWordEscape) *this >> n;
    if (n > std::min(nMax, kMaxCount)) ThrowBound();
    return n;
}
