/*
 * Tests CSampleRing, a ring of int32_t samples that keeps one slot free, so a ring of
 * RING_CAPACITY holds at most RING_CAPACITY - 1 samples. Write and Read return how many samples
 * moved and never block. Read fills the part of the destination it could not supply with zeros.
 * The last test runs one writer and one reader thread on a small ring to check that samples arrive
 * once and in order.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "RingBuffer.h"

namespace {

TEST(RingBuffer, EmptyRingReadsNothingAndZeroesTheDestination)
{
    CSampleRing ring;
    EXPECT_EQ(ring.Readable(), 0u);
    EXPECT_EQ(ring.Free(), RING_CAPACITY - 1);
    std::vector<int32_t> dest(10, 77);
    // With nothing readable, Read returns 0 and still overwrites all 10 destination samples, which
    // held 77, with zeros.
    EXPECT_EQ(ring.Read(dest.data(), 10), 0u);
    EXPECT_EQ(dest, std::vector<int32_t>(10, 0));
}

TEST(RingBuffer, FullRingHoldsOneLessThanItsCapacity)
{
    CSampleRing ring;
    std::vector<int32_t> block(RING_CAPACITY, 5);
    // Writing RING_CAPACITY samples stores RING_CAPACITY - 1. The write is cut short to fit, not
    // refused.
    EXPECT_EQ(ring.Write(block.data(), RING_CAPACITY), RING_CAPACITY - 1);
    EXPECT_EQ(ring.Readable(), RING_CAPACITY - 1);
    EXPECT_EQ(ring.Free(), 0u);
    EXPECT_EQ(ring.Write(block.data(), 1), 0u);
}

TEST(RingBuffer, WriteAndReadWrapPastTheEndInOrder)
{
    CSampleRing ring;
    // With the indices at RING_CAPACITY - 50, the 100 samples must cross the end of the storage,
    // and Read must give them back in their original order.
    ring.SetIndices(RING_CAPACITY - 50);
    std::vector<int32_t> src(100), dest(100);
    for (int i = 0; i < 100; ++i) src[i] = i + 1;
    EXPECT_EQ(ring.Write(src.data(), 100), 100u);
    EXPECT_EQ(ring.Readable(), 100u);
    EXPECT_EQ(ring.Read(dest.data(), 100), 100u);
    EXPECT_EQ(dest, src);
    EXPECT_EQ(ring.Readable(), 0u);
}

TEST(RingBuffer, ShortReadZeroesTheRestOfTheDestination)
{
    CSampleRing ring;
    std::vector<int32_t> src(300, -3), dest(1000, 9);
    ring.Write(src.data(), 300);
    // 300 are readable, so Read returns 300, copies them to the front and zeroes the other 700
    // samples, which held 9.
    EXPECT_EQ(ring.Read(dest.data(), 1000), 300u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(dest[i], -3) << i;
    for (int i = 300; i < 1000; ++i) ASSERT_EQ(dest[i], 0) << i;
}

// One writer and one reader thread with random chunk sizes: every sample arrives once, in order.
TEST(RingBuffer, TwoThreadsPassASequenceIntact)
{
    // Chunks of up to 5000 samples are larger than this ring, so a single Write can never take a
    // whole chunk.
    CSampleRing ring(4096);  // small, so both sides wrap and wait often
    const uint32_t total = 3000000;
    std::thread writer([&] {
        std::mt19937 rng(1);
        std::vector<int32_t> chunk(5000);
        uint32_t next = 0;
        while (next < total) {
            // Chunk sizes run from 1 to 5000, cut to what remains of the 3,000,000 samples.
            // Samples are numbered 0, 1, 2, … so the reader can check the order.
            uint32_t n = std::min<uint32_t>(rng() % 5000 + 1, total - next);
            for (uint32_t i = 0; i < n; ++i) chunk[i] = int32_t(next + i);
            uint32_t done = 0;
            // Retries the rest of the chunk until all of it is written, yielding while the ring is
            // full.
            while (done < n) {
                uint32_t w = ring.Write(chunk.data() + done, n - done);
                if (!w) std::this_thread::yield();
                done += w;
            }
            next += n;
        }
    });
    std::mt19937 rng(2);
    std::vector<int32_t> chunk(5000);
    uint32_t expected = 0;
    bool intact = true;
    // Stops at the first wrong sample. expected has already been stepped past it, so the failure
    // message names the sample after it.
    while (expected < total && intact) {
        // Only the first n samples of chunk are checked. Read zeroes the rest.
        uint32_t n = ring.Read(chunk.data(), rng() % 5000 + 1);
        if (!n) std::this_thread::yield();
        for (uint32_t i = 0; i < n && intact; ++i) intact = chunk[i] == int32_t(expected++);
    }
    writer.join();
    EXPECT_TRUE(intact) << "out of order near sample " << expected;
    EXPECT_EQ(ring.Readable(), 0u);
}

}  // namespace
