// AfxBeginThread, CWinThread, CEvent and the locks.
#include "afx.h"
#include <gtest/gtest.h>
#include <atomic>

namespace {

// Shared between the test and one worker thread. runs is atomic because the worker increments it
// while the test reads it.
struct Job
{
    std::atomic<int> runs{0};
    CEvent go{FALSE, TRUE}; // manual reset: stays set
    // Returned by the thread function, so it becomes the thread's exit code.
    UINT result = 0;
};

UINT RunJob(LPVOID p)
{
    Job* job = static_cast<Job*>(p);
    ++job->runs;
    return job->result;
}

// Blocks on go until the test sets it. This lets the test observe a thread that has started but
// not finished.
UINT WaitThenRun(LPVOID p)
{
    Job* job = static_cast<Job*>(p);
    job->go.Lock();
    ++job->runs;
    return job->result;
}

} // namespace

TEST(CoreThread, SuspendedThreadRunsOnlyAfterResume)
{
    Job job;
    job.result = 42;
    CWinThread* t = AfxBeginThread(RunJob, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_hThread, nullptr);
    EXPECT_NE(t->m_nThreadID, 0u);
    // The 100 ms timeout shows the suspended thread has not ended, and runs shows it has not run.
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 100), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(job.runs, 0);
    // ResumeThread returns the suspend count from before the call, which is 1 for a thread created
    // suspended.
    EXPECT_EQ(t->ResumeThread(), 1u); // it was suspended once
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(job.runs, 1);
    // These objects do not delete themselves (checked in the next test), so the test owns t and
    // deletes it.
    delete t;
}

TEST(CoreThread, ThreadObjectAndHandleStayValidAfterTheThreadEnds)
{
    // The owner may come to wait long after the thread has returned.
    Job job;
    job.result = 7;
    CWinThread* t = AfxBeginThread(RunJob, &job);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->m_bAutoDelete);
    // The test waits until the worker has run, then sleeps 100 ms so the thread has very likely
    // ended before the handle is used.
    while (job.runs == 0)
        Sleep(1);
    Sleep(100);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 0), WAIT_OBJECT_0); // again: still the same handle
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    // The exit code is job.result, 7, taken from the return value of RunJob.
    EXPECT_EQ(code, 7u);
    delete t;
}

TEST(CoreThread, PriorityIsSetBeforeTheThreadRuns)
{
    Job job;
    // The thread is created suspended, so the idle priority is in place before WaitThenRun
    // executes.
    CWinThread* t = AfxBeginThread(WaitThenRun, &job, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_IDLE);
    EXPECT_TRUE(t->SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    t->ResumeThread();
    job.go.SetEvent();
    // *t is passed where a HANDLE is expected, so CWinThread converts to its thread handle.
    EXPECT_EQ(WaitForSingleObject(*t, 5000), WAIT_OBJECT_0);
    delete t;
}

TEST(CoreThread, DeletingTheObjectOfARunningThreadIsSafe)
{
    Job job;
    CWinThread* t = AfxBeginThread(WaitThenRun, &job);
    ASSERT_NE(t, nullptr);
    HANDLE h = nullptr;
    // The duplicate stays valid after t is deleted, so the test can still wait for the thread.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t->m_hThread, GetCurrentProcess(), &h, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    delete t; // the thread still runs and must not touch the object again
    job.go.SetEvent();
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(job.runs, 1);
    CloseHandle(h);
}

TEST(CoreThread, AutoDeletingThreadFreesItselfWhenItEnds)
{
    // Static, because the local struct's destructor cannot capture locals.
    static std::atomic<bool> destroyed{false};
    struct Probe : CWinThread
    {
        using CWinThread::CWinThread;
        ~Probe() override { destroyed = true; }
    };
    Job job;
    auto* t = new Probe(WaitThenRun, &job);
    // The thread is created suspended so that m_bAutoDelete is set before the thread can end and
    // decide whether to delete itself.
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED));
    t->m_bAutoDelete = TRUE;
    // The object deletes itself together with its handle, so a duplicate is needed to wait on the
    // thread.
    HANDLE h = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t->m_hThread, GetCurrentProcess(), &h, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    t->ResumeThread();
    // The worker is blocked on go, so the object still exists.
    EXPECT_FALSE(destroyed);
    job.go.SetEvent();
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    // Once the thread handle signals, the destructor has run.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(job.runs, 1);
    CloseHandle(h);
}

TEST(CoreThread, EventsResetAsAsked)
{
    // A default CEvent starts unset and resets itself after one successful wait. Lock(0) polls
    // without blocking.
    CEvent autoReset;
    EXPECT_FALSE(autoReset.Lock(0));
    autoReset.SetEvent();
    EXPECT_TRUE(autoReset.Lock(0));
    EXPECT_FALSE(autoReset.Lock(0)); // one wait took the signal

    CEvent manual(FALSE, TRUE);
    manual.SetEvent();
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    // After ResetEvent the manual event stays unset, seen here through its HANDLE conversion.
    EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);

    CEvent initiallySet(TRUE);
    EXPECT_EQ(WaitForSingleObject(initiallySet.m_hObject, 0), WAIT_OBJECT_0);

    // A stop event that wakes a waiting thread.
    Job job;
    CWinThread* t = AfxBeginThread(WaitThenRun, &job);
    ASSERT_NE(t, nullptr);
    // The 50 ms timeout shows the worker is parked on go before the event is set.
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 50), (DWORD)WAIT_TIMEOUT);
    job.go.SetEvent();
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    delete t;
}

TEST(CoreThread, CriticalSectionWithSingleLock)
{
    CCriticalSection section;
    int counter = 0;
    // Packs both pointers into the single LPVOID argument that AfxBeginThread passes.
    struct Shared
    {
        CCriticalSection* section;
        int* counter;
    } shared{&section, &counter};
    // A lambda without captures converts to the plain function pointer that AfxBeginThread takes.
    auto work = [](LPVOID p) -> UINT {
        Shared* s = static_cast<Shared*>(p);
        for (int i = 0; i < 10000; ++i) {
            // TRUE locks on construction. The lock is released at the end of every iteration, so
            // the two threads interleave.
            CSingleLock lock(s->section, TRUE);
            ++*s->counter;
        }
        return 0;
    };
    CWinThread* a = AfxBeginThread(work, &shared);
    CWinThread* b = AfxBeginThread(work, &shared);
    ASSERT_TRUE(a && b);
    HANDLE both[] = {a->m_hThread, b->m_hThread};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
    // Two threads doing 10000 increments each give 20000, and only if no increment was lost.
    EXPECT_EQ(counter, 20000);
    delete a;
    delete b;

    // Without a second argument the lock is not taken on construction.
    CSingleLock lock(&section);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
}
