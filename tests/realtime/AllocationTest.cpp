/*
 * Replaces the C heap functions and the global operator new and delete so that each call adds to a
 * per-thread counter, but only while a ScopedHeapCounter is alive. It then checks that
 * prepareToPlay and processBlock make no such call. Every replacement forwards to a glibc __libc_*
 * entry point, so counting adds no allocation of its own. The test first proves that the counter
 * sees a plain new and delete. It then runs each stage setting at one and two channels through
 * odd-sized blocks, re-prepares at several rates mid-stream, and sums the calls seen inside each
 * prepare and each block.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <new>

// Every heap entry point of this binary goes through these replacements; they count the
// calls made by the thread that armed them, so the framework's own threads cannot interfere.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Both are thread_local, so arming on the test thread leaves other threads' calls uncounted;
// heapCalls is only zeroed by ScopedHeapCounter's constructor.
thread_local bool countingArmed = false;
thread_local int heapCalls = 0;

void noteHeapCall() noexcept
{
    if (countingArmed)
        ++heapCalls;
}
} // namespace

extern "C" void* malloc (size_t size)
{
    noteHeapCall();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    noteHeapCall();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, size_t size)
{
    noteHeapCall();
    return __libc_realloc (pointer, size);
}

extern "C" void* memalign (size_t alignment, size_t size)
{
    noteHeapCall();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, size_t alignment, size_t size)
{
    // Counted once, as aligned_alloc below is, even though both reach __libc_memalign.
    noteHeapCall();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

extern "C" void* aligned_alloc (size_t alignment, size_t size)
{
    noteHeapCall();
    return __libc_memalign (alignment, size);
}

extern "C" void free (void* pointer)
{
    // free (nullptr) does no work and is not counted; every operator delete overload below comes
    // through here and shares that rule.
    if (pointer != nullptr)
        noteHeapCall();
    __libc_free (pointer);
}

void* operator new (size_t size)
{
    noteHeapCall();
    // A zero-byte request is raised to one byte so that new never returns null for size 0; a
    // failed allocation throws instead of returning null.
    if (void* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    // Delegating keeps array new at one counted call.
    return operator new (size);
}

void operator delete (void* pointer) noexcept
{
    free (pointer);
}

void operator delete[] (void* pointer) noexcept
{
    free (pointer);
}

void operator delete (void* pointer, size_t) noexcept
{
    free (pointer);
}

void operator delete[] (void* pointer, size_t) noexcept
{
    free (pointer);
}

namespace
{
// Constructing zeroes and arms the shared count and destroying disarms it, so a counter nested
// inside another on the same thread would wipe the outer count; the loop below keeps its counters
// in sibling scopes.
class ScopedHeapCounter
{
public:
    ScopedHeapCounter()
    {
        heapCalls = 0;
        countingArmed = true;
    }
    ~ScopedHeapCounter() { countingArmed = false; }
    int calls() const { return heapCalls; }
};

struct StageSetting
{
    const char* name;
    float gate, hiss, tight, decimator, tail, bypass;
    bool learn;
};

// Each row is applied with setParameter after the first prepare; "internal bypass" turns every
// stage on with bypass set, so the bypass path runs with live stage parameters.
const StageSetting settings[] = {
    { "defaults", 0.35f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
    { "at rest", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
    { "internal bypass", 0.35f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, false },
    { "every stage", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, false },
    { "every stage while learning", 0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, true },
};
} // namespace

TEST (RealTime, PrepareAndProcessBlockNeverTouchTheHeap)
{
    // The counter itself must see allocations, or the test would prove nothing.
    {
        ScopedHeapCounter counter;
        auto* probe = new int (3);
        delete probe;
        ASSERT_GE (counter.calls(), 2);
    }

    // A host re-prepares a running instance whenever its rate changes: each of these rates, the
    // floor and a far higher one included, is prepared under the counter and then processed at.
    const double ratesOfRepreparation[] = { 44100.0, 96000.0, 8000.0, 384000.0 };
    constexpr int blocksBetweenPrepares = 90;

    for (const auto& setting : settings)
    {
        for (int channels : { 1, 2 })
        {
            StillmereAudioProcessor processor;
            // Only prepareToPlay sits under the counter here; building the processor and setting
            // its layout may allocate freely.
            processor.setPlayConfigDetails (channels, channels, 48000.0, 512);
            int prepareCalls = 0;
            {
                ScopedHeapCounter counter;
                processor.prepareToPlay (48000.0, 512);
                prepareCalls += counter.calls();
            }
            testing_support::setParameter (processor, "gate", setting.gate);
            testing_support::setParameter (processor, "hiss", setting.hiss);
            testing_support::setParameter (processor, "tight", setting.tight);
            testing_support::setParameter (processor, "decimator", setting.decimator);
            testing_support::setParameter (processor, "tail", setting.tail);
            testing_support::setParameter (processor, "bypass", setting.bypass);
            if (setting.learn)
                processor.requestLearnToggle();

            // Odd block sizes exercise partial hops; 3 s covers learning frames and profile publication.
            auto signal = testing_support::makeNoise (channels, 48000 * 3, 0.3f, 21);
            // The noise, this MidiBuffer and each block's view are all built before a counter is
            // armed, so only the processor's own calls are counted.
            juce::MidiBuffer midi;
            int calls = 0;
            int prepares = 0;
            for (int start = 0, block = 0; start < signal.getNumSamples(); ++block)
            {
                // Every third block is 511 samples and the rest 64 to 163 (64 + block % 100), each
                // clipped to what remains of the 144000 samples.
                const int length = std::min ((block % 3 == 0) ? 511 : 64 + block % 100, signal.getNumSamples() - start);
                juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), channels, start, length);
                // Block 200 ends the pass that was requested before the loop, so finishing and
                // publishing the profile also runs under the counter.
                if (setting.learn && block == 200)
                    processor.requestLearnToggle();
                // Every 90th block re-prepares at the next rate until all four are used; the
                // assertion after the loop checks that the signal lasted long enough for that.
                if (block > 0 && block % blocksBetweenPrepares == 0 && prepares < (int) std::size (ratesOfRepreparation))
                {
                    ScopedHeapCounter counter;
                    processor.prepareToPlay (ratesOfRepreparation[prepares++], 512);
                    prepareCalls += counter.calls();
                }
                ScopedHeapCounter counter;
                processor.processBlock (view, midi);
                calls += counter.calls();
                start += length;
            }
            ASSERT_EQ (prepares, (int) std::size (ratesOfRepreparation)) << setting.name;
            // The last entry of ratesOfRepreparation is 384000, so the last re-prepare must be the
            // one in force.
            EXPECT_EQ (processor.getProcessingSampleRate(), 384000.0) << setting.name;
            EXPECT_EQ (prepareCalls, 0) << setting.name << ", " << channels << " channels, prepareToPlay";
            EXPECT_EQ (calls, 0) << setting.name << ", " << channels << " channels, processBlock";
        }
    }
}
