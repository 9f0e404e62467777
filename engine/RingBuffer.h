// RingBuffer: a lock-free single-writer / single-reader queue of PCM samples between two
// conversion stages. One slot always stays empty, so equal indices mean "empty".
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

enum : uint32_t { RING_CAPACITY = 1048576 };

template <typename T, unsigned Readers = 1>
class RingBuffer {
public:
    explicit RingBuffer(uint32_t capacity = RING_CAPACITY)
        : m_pData(new T[capacity]), m_nWrite(0), m_nCapacity(capacity)
    {
        for (auto& r : m_nRead) r.store(0, std::memory_order_relaxed);
    }
    virtual ~RingBuffer() { delete[] m_pData; }
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    uint32_t Capacity() const { return m_nCapacity; }

    // Samples that reader `reader` can take now.
    uint32_t Readable(unsigned reader = 0) const
    {
        const uint32_t w = m_nWrite.load(std::memory_order_acquire);
        const uint32_t r = m_nRead[reader].load(std::memory_order_relaxed);
        return w >= r ? w - r : m_nCapacity - r + w;
    }

    // Room for the writer (seen from reader 0).
    uint32_t Free() const
    {
        const uint32_t r = m_nRead[0].load(std::memory_order_acquire);
        const uint32_t w = m_nWrite.load(std::memory_order_relaxed);
        return (r + m_nCapacity - w - 1) % m_nCapacity;
    }

    // Copies up to `count` samples out; slots of `dest` beyond what was readable are zeroed.
    uint32_t Read(T* dest, uint32_t count, unsigned reader = 0)
    {
        const uint32_t n = Readable(reader);
        if (count > n) {
            std::memset(dest + n, 0, size_t(count - n) * sizeof(T));
            count = n;
        }
        if (count == 0) return 0;
        const uint32_t r = m_nRead[reader].load(std::memory_order_relaxed);
        const uint32_t first = count < m_nCapacity - r ? count : m_nCapacity - r;
        std::memcpy(dest, m_pData + r, size_t(first) * sizeof(T));
        if (count > first) std::memcpy(dest + first, m_pData, size_t(count - first) * sizeof(T));
        m_nRead[reader].store((r + count) % m_nCapacity, std::memory_order_release);
        return count;
    }

    // Copies in as many of `count` samples as fit; the rest is dropped (callers wait for room).
    uint32_t Write(const T* src, uint32_t count)
    {
        const uint32_t room = Free();
        const uint32_t n = count < room ? count : room;
        if (n == 0) return 0;
        const uint32_t w = m_nWrite.load(std::memory_order_relaxed);
        const uint32_t first = n < m_nCapacity - w ? n : m_nCapacity - w;
        std::memcpy(m_pData + w, src, size_t(first) * sizeof(T));
        if (n > first) std::memcpy(m_pData, src + first, size_t(n - first) * sizeof(T));
        m_nWrite.store((w + n) % m_nCapacity, std::memory_order_release);
        return n;
    }

    // Empties the ring; only while neither side runs (between tasks).
    void Reset() { SetIndices(0); }
    // Places both indices at `index` (tests use it to exercise the wrap).
    void SetIndices(uint32_t index)
    {
        m_nWrite.store(index % m_nCapacity, std::memory_order_release);
        for (auto& r : m_nRead) r.store(index % m_nCapacity, std::memory_order_release);
    }

private:
    T* m_pData;
    std::atomic<uint32_t> m_nWrite;
    std::atomic<uint32_t> m_nRead[Readers];
    uint32_t m_nCapacity;
};

// The sample ring type that connects the engine's stages.
typedef RingBuffer<int32_t, 1> CSampleRing;

// Decoder → effects or encoder, and effects → encoder. Created and deleted by the main window.
extern CSampleRing* g_pDecoderRing;
extern CSampleRing* g_pSoxRing;
