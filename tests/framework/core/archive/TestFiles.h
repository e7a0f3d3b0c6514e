#pragma once
// Small streams for the archive's tests: one that hands out its bytes in chosen fragments (as a
// socket does when bytes trickle in), and one that records every write.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CFile.h"

// Reads return at most the rest of the current fragment; after the last fragment, 0 (the end).
class FragmentFile : public CFile {
public:
    FragmentFile(std::string bytes, std::vector<std::size_t> fragments)
        : m_bytes(std::move(bytes)), m_fragments(std::move(fragments)) {}
    // The bytes in fragments of `every` bytes.
    static FragmentFile Every(std::string bytes, std::size_t every) {
        std::vector<std::size_t> f;
        for (std::size_t at = 0; at < bytes.size(); at += every)
            f.push_back(std::min(every, bytes.size() - at));
        return FragmentFile(std::move(bytes), std::move(f));
    }

    UINT Read(void* lpBuf, UINT nCount) override {
        asks.push_back(nCount);
        while (m_next < m_fragments.size() && m_leftInFragment == 0) m_leftInFragment = m_fragments[m_next++];
        const std::size_t n =
            std::min({static_cast<std::size_t>(nCount), m_leftInFragment, m_bytes.size() - m_pos});
        std::memcpy(lpBuf, m_bytes.data() + m_pos, n);
        m_pos += n;
        m_leftInFragment -= n;
        return static_cast<UINT>(n);
    }
    void Write(const void*, UINT) override { ++writes; }

    std::size_t consumed() const { return m_pos; }
    std::vector<UINT> asks;  // the count asked for by each Read
    int writes{0};

private:
    std::string m_bytes;
    std::vector<std::size_t> m_fragments;
    std::size_t m_next{0};
    std::size_t m_leftInFragment{0};
    std::size_t m_pos{0};
};

class WriteLog : public CFile {
public:
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* lpBuf, UINT nCount) override {
        sizes.push_back(nCount);
        bytes.append(static_cast<const char*>(lpBuf), nCount);
    }
    std::vector<UINT> sizes;
    std::string bytes;
};
