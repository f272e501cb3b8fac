/*
 * Checks named and unnamed mutexes, events and file mappings against the results Win32 gives,
 * first within one process, then with helper processes, and then with helpers running as user
 * 65534. A TempRoot gives a test a name space of its own; one test removes KBX_ROOT instead to
 * reach the machine-wide names. Helpers answer in two ways: many set a "ready" event once they
 * have reached the state under test, and their exit code carries a result. So the events a helper
 * is to set are created before it starts, and the wait for "ready" comes before any check that
 * depends on it. An object lives as long as some handle, view or process holds it, which is why
 * scopes and the order of close calls matter throughout.
 */
#include "ChildProcess.h"
#include "TempRoot.h"

#include "platform/kernel/KernelObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using namespace platform;
using kbxtest::ChildProcess;
using kbxtest::TempRoot;

namespace {

// Names used by one test: unique per test program run so that leftovers of an earlier crash never meet.
std::u16string uniqueName(const char16_t* base) {
    // The digits of the process id are ASCII, so copying them one by one into 16-bit characters is
    // exact. The result is always a "Global\" name; a test that needs a "Local\" one has to build
    // it itself.
    const std::string pid = std::to_string(::getpid());
    return std::u16string(u"Global\\kt_") + base + u"_" + std::u16string(pid.begin(), pid.end());
}

// Narrows each 16-bit character to one byte, which equals UTF-8 only below 128. Helper arguments
// pass through here, so a name with other characters would reach the helper as a different name.
std::string utf8(const std::u16string& s) {
    return std::string(s.begin(), s.end()); // names in these tests are ASCII
}

// --- creating and opening by name -----------------------------------------------------------------

enum class Op { CreateMutex, OpenMutex, CreateEvent, OpenEvent, OpenMapping };

// Mutexes are created unowned and events as manual-reset and not set, so a row of the table tests
// nothing but its names and kinds. The handle is handed back through h together with the error
// code.
DWORD run(Op op, std::u16string_view name, KernelHandle& h) {
    switch (op) {
    case Op::CreateMutex:
        return createMutex(name, false, h);
    case Op::OpenMutex:
        return openMutex(name, h);
    case Op::CreateEvent:
        return createEvent(name, true, false, h);
    case Op::OpenEvent:
        return openEvent(name, h);
    case Op::OpenMapping:
        return openFileMapping(name, h);
    }
    // Reached only by a value outside the enumeration, since each case returns.
    return ERROR_INVALID_FUNCTION;
}

// One row makes two calls: the first must succeed and its handle stays open while the second runs,
// whose result is compared with expected. The source text only labels a failure.
struct NameCase {
    const char* source;
    Op first;
    const char16_t* firstName;
    Op second;
    const char16_t* secondName;
    DWORD expected;
};

const NameCase kNameCases[] = {
    {"Win32: a second create of a name opens it", Op::CreateMutex, u"Global\\A", Op::CreateMutex,
     u"Global\\A", ERROR_ALREADY_EXISTS},
    {"G3: names are case-insensitive", Op::CreateMutex, u"Global\\MixedCase", Op::OpenMutex,
     u"gLOBAL\\mixedcase", ERROR_SUCCESS},
    {"Win32: a bare name is a Local\\ name", Op::CreateEvent, u"Local\\Bare", Op::OpenEvent, u"Bare",
     ERROR_SUCCESS},
    {"Win32: Global\\ and Local\\ are separate", Op::CreateEvent, u"Global\\Space", Op::OpenEvent,
     u"Local\\Space", ERROR_FILE_NOT_FOUND},
    {"Win32: a name of another kind of object", Op::CreateEvent, u"Global\\Kind", Op::CreateMutex,
     u"Global\\Kind", ERROR_INVALID_HANDLE},
    {"Win32: opening a mutex name as a mapping", Op::CreateMutex, u"Global\\Kind2", Op::OpenMapping,
     u"Global\\Kind2", ERROR_INVALID_HANDLE},
    {"Win32: opening what nobody made", Op::CreateEvent, u"Global\\Made", Op::OpenEvent, u"Global\\NotMade",
     ERROR_FILE_NOT_FOUND},
};

TEST(KernelObjectNames, CreateAndOpenResults) {
    TempRoot root;
    for (std::size_t i = 0; i < std::size(kNameCases); ++i) {
        const auto& c = kNameCases[i];
        // Both handles end with the turn of the loop, so no object of one row is left for the
        // next. Handle a must stay open during the second call: without it the name would be gone
        // and a create would give plain success.
        KernelHandle a, b;
        DWORD first = run(c.first, c.firstName, a);
        ASSERT_TRUE(first == ERROR_SUCCESS) << "row " << i << " (" << c.source << "): first call " << first;
        DWORD second = run(c.second, c.secondName, b);
        EXPECT_EQ(second, c.expected) << "row " << i << " (" << c.source << ")";
        // The error code is both returned and kept as the last error, and that includes success,
        // which has to overwrite an older value.
        EXPECT_EQ(GetLastError(), c.expected) << "row " << i;
        // ERROR_ALREADY_EXISTS is a success with a remark: the create has opened the existing
        // object and b is usable.
        EXPECT_EQ(b.valid(), c.expected == ERROR_SUCCESS || c.expected == ERROR_ALREADY_EXISTS)
            << "row " << i;
    }
}

TEST(KernelObjectNames, GoneWithTheLastHandle) {
    TempRoot root;
    const auto name = uniqueName(u"last");
    KernelHandle a, b;
    // Created set on purpose. The object made later under this name is created not set, so the two
    // can be told apart by a wait.
    ASSERT_EQ(createEvent(name, true, true, a), ERROR_SUCCESS);
    ASSERT_EQ(openEvent(name, b), ERROR_SUCCESS);
    a.close();
    KernelHandle c;
    EXPECT_EQ(openEvent(name, c), ERROR_SUCCESS) << "one handle still holds it";
    b.close();
    c.close();
    EXPECT_EQ(openEvent(name, c), ERROR_FILE_NOT_FOUND);
    // A new object of the name starts from its own initial state.
    ASSERT_EQ(createEvent(name, true, false, c), ERROR_SUCCESS);
    // A time-out proves that the state of the first event, which was set, did not survive with its
    // name.
    EXPECT_EQ(waitForSingleObject(c, 0), WAIT_TIMEOUT);
}

TEST(KernelObjectNames, RootsDoNotMeet) {
    TempRoot first;
    KernelHandle a;
    // Handle a stays open to the end of the test, so the failing open below is due to the change
    // of root and not to the object having gone.
    ASSERT_EQ(createMutex(u"Global\\SameName", false, a), ERROR_SUCCESS);
    TempRoot second;
    KernelHandle b;
    EXPECT_EQ(openMutex(u"Global\\SameName", b), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(createMutex(u"Global\\SameName", false, b), ERROR_SUCCESS);
}

TEST(KernelObjectNames, TooLongAndEmptyNames) {
    TempRoot root;
    KernelHandle h;
    // The limit is tested from both sides: 261 characters are refused and 260 accepted.
    EXPECT_EQ(createMutex(std::u16string(261, u'x'), false, h), ERROR_FILENAME_EXCED_RANGE);
    ASSERT_EQ(createMutex(std::u16string(260, u'y'), false, h), ERROR_SUCCESS) << "MAX_PATH characters fit";
    KernelHandle again;
    EXPECT_EQ(openMutex(std::u16string(260, u'Y'), again), ERROR_SUCCESS);
    // Handles are closed first, so that the final check of h speaks about the failed calls and not
    // about the long name.
    h.close();
    again.close();
    // A prefix with nothing after it is an invalid name, while opening an empty name is an invalid
    // parameter. Creating with an empty name is allowed and makes an unnamed object, as the event
    // tests do.
    EXPECT_EQ(createMutex(u"Global\\", false, h), ERROR_INVALID_NAME);
    EXPECT_EQ(openMutex(u"", h), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(h.valid());
}

// --- events -----------------------------------------------------------------------------------------

TEST(KernelEvents, ManualStaysSetAutoResetsOnce) {
    // The flags of createEvent are manual reset, then initial state. Both events start set: the
    // manual one satisfies two waits in a row and needs resetEvent, while the first wait on the
    // other clears it.
    KernelHandle manual, autoEv;
    ASSERT_EQ(createEvent(u"", true, true, manual), ERROR_SUCCESS);
    ASSERT_EQ(createEvent(u"", false, true, autoEv), ERROR_SUCCESS);
    EXPECT_EQ(waitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(waitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(waitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(waitForSingleObject(autoEv, 20), WAIT_TIMEOUT);
    resetEvent(manual);
    EXPECT_EQ(waitForSingleObject(manual, 0), WAIT_TIMEOUT);
}

TEST(KernelEvents, SetFromAnotherThreadWakesTheWaiter) {
    KernelHandle ev;
    ASSERT_EQ(createEvent(u"", false, false, ev), ERROR_SUCCESS);
    std::thread t([&] {
        // The delay lets the main thread block first in the usual case. If it is late, nothing
        // hangs: an auto-reset event stays set until a wait takes it. The 5000 ms below are only
        // an upper bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        setEvent(ev);
    });
    EXPECT_EQ(waitForSingleObject(ev, 5000), WAIT_OBJECT_0);
    t.join();
}

TEST(KernelEvents, EchoAcrossProcesses) {
    TempRoot root;
    const auto req = uniqueName(u"req"), rep = uniqueName(u"rep");
    KernelHandle in, out;
    ASSERT_EQ(createEvent(req, false, false, in), ERROR_SUCCESS);
    ASSERT_EQ(createEvent(rep, false, false, out), ERROR_SUCCESS);
    auto child = ChildProcess::start("kernel_test_helper", {"echo", utf8(req), utf8(rep), "20"});
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 20; ++i) {
        // Both events reset themselves, so each set is used up by one wait. The next request is
        // sent only after the reply to the last one, which keeps the two processes in step for all
        // 20 rounds.
        setEvent(in);
        ASSERT_EQ(waitForSingleObject(out, 10000), WAIT_OBJECT_0) << "round " << i;
    }
    // A helper that died from a signal would give 128 plus its number here, so 0 means that it
    // ended by itself and without an error.
    EXPECT_EQ(child.wait(), 0);
}

// --- mutexes ----------------------------------------------------------------------------------------

TEST(KernelMutexes, RecursiveAndOwnedByOneThread) {
    KernelHandle m;
    // Created owned, which counts as the first taking; the wait below is the second. Two releases
    // therefore succeed and the third finds no owner.
    ASSERT_EQ(createMutex(u"", true, m), ERROR_SUCCESS);
    EXPECT_EQ(waitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD other = 0, otherRelease = 0;
    // The thread is joined in the same statement, so its results can be read afterwards without a
    // lock. A second thread is needed because a wait by the owner would succeed at once.
    std::thread([&] {
        other = waitForSingleObject(m, 0);
        otherRelease = releaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_EQ(otherRelease, ERROR_NOT_OWNER);
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    EXPECT_EQ(releaseMutex(m), ERROR_NOT_OWNER) << "released as often as taken";
    // This thread takes the mutex and ends without a release, which is what makes it abandoned.
    std::thread([&] { other = waitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    // WAIT_ABANDONED also hands over ownership, so the release below must succeed. It clears the
    // mark as well: the next taker gets WAIT_OBJECT_0.
    EXPECT_EQ(waitForSingleObject(m, 0), WAIT_ABANDONED) << "the thread ended owning it";
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    std::thread([&] { other = waitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0) << "abandonment is reported once";
}

TEST(KernelMutexes, ReleasedThroughAnotherHandleIsNotAbandoned) {
    TempRoot root;
    const auto name = uniqueName(u"twohandles");
    KernelHandle a, b;
    ASSERT_EQ(createMutex(name, false, a), ERROR_SUCCESS);
    ASSERT_EQ(openMutex(name, b), ERROR_SUCCESS);
    DWORD took = 0, released = 0;
    // Takes through one handle and releases through the other. Ownership belongs to the thread and
    // the object; were it recorded per handle, the end of the thread would look like an
    // abandonment.
    std::thread([&] {
        took = waitForSingleObject(a, 0);
        released = releaseMutex(b);
    }).join();
    EXPECT_EQ(took, WAIT_OBJECT_0);
    EXPECT_EQ(released, ERROR_SUCCESS);
    EXPECT_EQ(waitForSingleObject(b, 0), WAIT_OBJECT_0) << "the thread ended owning nothing";
    releaseMutex(a);
}

TEST(KernelMutexes, WaitAllTakesNothingUntilEverythingIsFree) {
    KernelHandle m, ev;
    ASSERT_EQ(createMutex(u"", false, m), ERROR_SUCCESS);
    ASSERT_EQ(createEvent(u"", false, true, ev), ERROR_SUCCESS);
    std::atomic<bool> taken{false}, release{false};
    // The thread uses locals of the test by reference and has to be joined before they go. The
    // checks from here on are EXPECT, not ASSERT: an early return would destroy a joinable thread,
    // which ends the whole program.
    std::thread holder([&] {
        waitForSingleObject(m, INFINITE);
        taken = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        releaseMutex(m);
    });
    while (!taken)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const KernelHandle* both[] = {&m, &ev};
    // The event is set but the mutex is held, so the wait must time out without touching the
    // event.
    EXPECT_EQ(waitForMultipleObjects(both, true, 30), WAIT_TIMEOUT);
    const KernelHandle* evOnly[] = {&ev};
    // Finding the event still set also clears it, because it resets itself. That is why it is set
    // again before the mutex is freed.
    EXPECT_EQ(waitForMultipleObjects(evOnly, true, 0), WAIT_OBJECT_0) << "the auto event was not consumed";
    setEvent(ev);
    release = true;
    // The mutex may come free a little later than the flag is raised, hence the long limit.
    // Success takes both objects at once: the event is reset and this thread owns the mutex.
    EXPECT_EQ(waitForMultipleObjects(both, true, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(waitForSingleObject(ev, 0), WAIT_TIMEOUT) << "wait-all consumed the auto event";
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    holder.join();
}

TEST(KernelMutexes, WaitAnyGivesTheLowestReadyIndex) {
    KernelHandle a, b, c;
    createEvent(u"", true, false, a);
    createEvent(u"", true, true, b);
    createEvent(u"", true, true, c);
    const KernelHandle* all[] = {&a, &b, &c};
    // The first event is not set and the other two are, so the answer is index 1, not 2.
    EXPECT_EQ(waitForMultipleObjects(all, false, 0), WAIT_OBJECT_0 + 1);
    // The same handle twice is refused even though its event is set, and so is an invalid handle;
    // each has its own last error.
    const KernelHandle* twice[] = {&b, &b};
    EXPECT_EQ(waitForMultipleObjects(twice, true, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    KernelHandle none;
    const KernelHandle* bad[] = {&none};
    EXPECT_EQ(waitForMultipleObjects(bad, false, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The owner process is killed with SIGKILL: the next waiter gets the mutex, told that it was abandoned,
// both in a single wait and in a wait for several objects.
TEST(KernelMutexes, KilledOwnerProcessAbandons) {
    TempRoot root;
    const auto ready = uniqueName(u"ready");
    // Turn 0 waits for the mutex alone, turn 1 for the mutex together with an event that is
    // already set. Each turn has its own mutex name, while the ready event is made anew under the
    // same name.
    for (int allMode = 0; allMode < 2; ++allMode) {
        const auto name = uniqueName(allMode ? u"killedAll" : u"killed");
        KernelHandle readyEv, m, other;
        ASSERT_EQ(createEvent(ready, false, false, readyEv), ERROR_SUCCESS);
        ASSERT_EQ(createMutex(name, false, m), ERROR_SUCCESS);
        ASSERT_EQ(createEvent(u"", true, true, other), ERROR_SUCCESS);
        auto child = ChildProcess::start("kernel_test_helper", {"hold-mutex", utf8(name), utf8(ready)});
        ASSERT_TRUE(child.started());
        ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0) << "mode " << allMode;
        // Ready is set while the child owns the mutex. The time-out proves that ownership, without
        // which the abandonment below would mean nothing.
        EXPECT_EQ(waitForSingleObject(m, 50), WAIT_TIMEOUT) << "mode " << allMode << ": the child owns it";
        // Sends the signal but does not reap the child; that happens at the end of the turn. The
        // waits below therefore have to notice the death while the process entry still exists.
        child.killHard();
        if (allMode) {
            const KernelHandle* both[] = {&other, &m};
            // The mutex is second in the list, so its index 1 is added to the abandoned code.
            EXPECT_EQ(waitForMultipleObjects(both, true, 5000), WAIT_ABANDONED_0 + 1);
        } else {
            EXPECT_EQ(waitForSingleObject(m, 5000), WAIT_ABANDONED);
        }
        EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS) << "mode " << allMode;
        // Abandonment was reported to the previous wait, so after a release the mutex is an
        // ordinary one again.
        EXPECT_EQ(waitForSingleObject(m, 0), WAIT_OBJECT_0) << "mode " << allMode;
        releaseMutex(m);
        child.wait();
    }
}

// --- mappings ---------------------------------------------------------------------------------------

TEST(KernelMappings, SharedBetweenHandlesAndBounded) {
    TempRoot root;
    const auto name = uniqueName(u"map");
    KernelHandle a, b;
    ASSERT_EQ(createFileMapping(name, 100, a), ERROR_SUCCESS);
    // The second create opens the existing mapping, and handle b is used like a handle from an
    // open.
    ASSERT_EQ(createFileMapping(name, 100, b), ERROR_ALREADY_EXISTS);
    MappedView va, vb;
    // Size 0 maps the whole object, so the view has 100 bytes and its last valid index is 99.
    // Asking for 101 is refused below.
    ASSERT_EQ(mapViewOfFile(a, 0, va), ERROR_SUCCESS);
    ASSERT_EQ(mapViewOfFile(b, 100, vb), ERROR_SUCCESS);
    EXPECT_EQ(va.size(), 100u);
    EXPECT_EQ(va.data()[99], 0) << "a new mapping is zero-filled";
    va.data()[7] = 0x5A;
    EXPECT_EQ(vb.data()[7], 0x5A);
    MappedView tooBig;
    EXPECT_EQ(mapViewOfFile(a, 101, tooBig), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(waitForSingleObject(a, 0), WAIT_FAILED) << "a mapping cannot be waited for";
    // The view keeps the mapping alive after its handles are closed.
    a.close();
    b.close();
    KernelHandle c;
    EXPECT_EQ(openFileMapping(name, c), ERROR_SUCCESS);
    // This handle would itself keep the mapping alive, so it has to be closed before the views are
    // unmapped and the name is looked up again.
    c.close();
    va.unmap();
    vb.unmap();
    // Only after both views are gone does the name disappear.
    EXPECT_EQ(openFileMapping(name, c), ERROR_FILE_NOT_FOUND);
}

TEST(KernelMappings, GoneWhenTheOnlyHolderIsKilled) {
    TempRoot root;
    const auto name = uniqueName(u"killmap"), ready = uniqueName(u"mapready");
    KernelHandle readyEv;
    ASSERT_EQ(createEvent(ready, false, false, readyEv), ERROR_SUCCESS);
    auto child = ChildProcess::start("kernel_test_helper", {"hold-mapping", utf8(name), utf8(ready)});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0);
    {
        // The handle and the view live in this inner scope only. They must be gone before the
        // child is killed, or this process would be a second holder and the name would stay.
        KernelHandle m;
        ASSERT_EQ(openFileMapping(name, m), ERROR_SUCCESS);
        MappedView v;
        ASSERT_EQ(mapViewOfFile(m, 0, v), ERROR_SUCCESS);
        // The child has written the text before it sets the ready event, so no further waiting is
        // needed.
        EXPECT_STREQ(reinterpret_cast<const char*>(v.data()), "alive");
    }
    child.killHard();
    child.wait();
    KernelHandle m;
    EXPECT_EQ(openFileMapping(name, m), ERROR_FILE_NOT_FOUND);
}

// --- access ---------------------------------------------------------------------------------------

#define SKIP_WITHOUT_OTHER_USER()                                                                            \
    if (!ChildProcess::canActAsOtherUser())                                                                  \
    GTEST_SKIP() << "needs root and /usr/bin/setpriv to act as a second user (uid 65534)"

TEST(KernelAccess, FilePermissionsDecideWhoMayOpen) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    const auto mine = uniqueName(u"mine"), shared = uniqueName(u"shared");
    KernelHandle a, b;
    // The two mutexes differ only in their mode, so the different answers to the same helper call
    // come from that mode.
    ASSERT_EQ(createMutex(mine, false, a, kObjectOwnerOnly), ERROR_SUCCESS);
    ASSERT_EQ(createMutex(shared, false, b, kObjectEveryone), ERROR_SUCCESS);
    auto denied = ChildProcess::startAsOtherUser("kernel_test_helper", {"open", "mutex", utf8(mine)});
    // The helper ends with the error of its open as its exit code. A refusal must read as access
    // denied, not as a missing name.
    EXPECT_EQ(denied.wait(), int(ERROR_ACCESS_DENIED));
    auto allowed = ChildProcess::startAsOtherUser("kernel_test_helper", {"open", "mutex", utf8(shared)});
    EXPECT_EQ(allowed.wait(), int(ERROR_SUCCESS));
}

// Another user made an object of the name first: a private create still gives the caller an object of its
// own (never the other user's), a shared create opens the other user's.
TEST(KernelAccess, OwnerOnlyObjectIsNeverAnotherUsersObject) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    for (const char* squatMode : {"shared", "private"}) {
        // Each mode gets its own name: "shared" leads to squat and "private" to squatp, chosen by
        // the first letter.
        const auto name = uniqueName(squatMode[0] == 's' ? u"squat" : u"squatp");
        const auto ready = uniqueName(u"squatready");
        KernelHandle readyEv;
        // Open to everyone, because the helper runs as the other user and has to set it.
        ASSERT_EQ(createEvent(ready, false, false, readyEv, kObjectEveryone), ERROR_SUCCESS);
        auto squatter = ChildProcess::startAsOtherUser("kernel_test_helper",
                                                       {"squat", utf8(name), utf8(ready), squatMode});
        ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0) << squatMode;
        KernelHandle mine;
        // Plain success is the point here. ERROR_ALREADY_EXISTS would mean that the caller had
        // been given the other user's event.
        EXPECT_EQ(createEvent(name, true, false, mine, kObjectOwnerOnly), ERROR_SUCCESS) << squatMode;
        EXPECT_TRUE(isPrivateObject(mine)) << squatMode;
        KernelHandle again;
        EXPECT_EQ(openEvent(name, again), ERROR_SUCCESS) << squatMode;
        EXPECT_TRUE(isPrivateObject(again)) << squatMode << ": the user's own object is found first";
        setEvent(mine);
        EXPECT_EQ(waitForSingleObject(again, 0), WAIT_OBJECT_0) << squatMode << ": one object";
        // Root's "Global\" names are root's alone: a shared create finds root's own object, never the
        // squatter's.
        KernelHandle shared;
        // Asking for a shared object does not change the one that exists: the private event made
        // above is found, and it stays private.
        EXPECT_EQ(createEvent(name, true, false, shared, kObjectEveryone), ERROR_ALREADY_EXISTS) << squatMode;
        EXPECT_TRUE(isPrivateObject(shared)) << squatMode;
    }
    KernelHandle own;
    ASSERT_EQ(createEvent(uniqueName(u"own"), true, false, own, kObjectOwnerOnly), ERROR_SUCCESS);
    EXPECT_TRUE(isPrivateObject(own));
}

// --- hostile users ---------------------------------------------------------------------------------

template <typename F> long msTaken(F&& f) {
    // Uses the steady clock, so a change of the system time cannot spoil the limits checked with
    // the result. The result of f is dropped; callers that need it store it through a captured
    // variable.
    const auto start = std::chrono::steady_clock::now();
    f();
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

// A user who may open a shared mutex and event writes junk over their files, takes every lock byte it can
// and keeps writing: the owner's calls return in their time, and the objects work once that user is gone.
TEST(KernelHostileUser, WritingTheSharedFilesNeitherCrashesNorStalls) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    const auto mName = uniqueName(u"hostm"), eName = uniqueName(u"hoste"), ready = uniqueName(u"hostready");
    KernelHandle m, e, readyEv;
    ASSERT_EQ(createMutex(mName, false, m, kObjectEveryone), ERROR_SUCCESS);
    ASSERT_EQ(createEvent(eName, false, false, e, kObjectEveryone), ERROR_SUCCESS);
    ASSERT_EQ(createEvent(ready, false, false, readyEv, kObjectEveryone), ERROR_SUCCESS);
    // The helper gets the paths of the files, not the names of the objects, because it writes to
    // the files directly and not through the library.
    auto hostile = ChildProcess::startAsOtherUser(
        "kernel_test_helper", {"scribble", utf8(ready), objectFilePath(m), objectFilePath(e)});
    ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0);

    DWORD w = 0;
    // A wait of 100 ms may take up to 1000 ms here. The limit is there to catch a stall and leaves
    // room for a busy machine.
    EXPECT_LT(msTaken([&] { w = waitForSingleObject(m, 100); }), 1000);
    EXPECT_EQ(w, WAIT_TIMEOUT) << "the other user holds the mutex";
    EXPECT_EQ(setEvent(e), ERROR_SUCCESS);
    // Only the duration is checked. The other process keeps writing over the event's file, so
    // whether the set above is still visible is left open.
    EXPECT_LT(msTaken([&] { w = waitForSingleObject(e, 100); }), 1000);
    const KernelHandle* both[] = {&m, &e};
    EXPECT_LT(msTaken([&] { waitForMultipleObjects(both, false, 100); }), 1000);
    EXPECT_LT(msTaken([&] { waitForMultipleObjects(both, true, 100); }), 1000);
    // Opening and creating by name read the same disturbed files, so their duration is checked
    // too, but not their results.
    EXPECT_LT(msTaken([&] {
                  KernelHandle again;
                  openMutex(mName, again);
                  createEvent(eName, false, false, again, kObjectEveryone);
              }),
              1000);
    // All the waits above left the mutex with the other user, so this process has nothing to
    // release.
    EXPECT_EQ(releaseMutex(m), ERROR_NOT_OWNER);

    hostile.killHard();
    // Reaping the process makes certain that it writes nothing more before the objects are used
    // again.
    hostile.wait();
    w = waitForSingleObject(m, 5000);
    // Either answer is accepted; what counts is that the mutex is obtained and can then be
    // released and taken again.
    EXPECT_TRUE(w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) << w;
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    EXPECT_EQ(waitForSingleObject(m, 0), WAIT_OBJECT_0) << "released cleanly";
    releaseMutex(m);
    setEvent(e);
    EXPECT_EQ(waitForSingleObject(e, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(waitForSingleObject(e, 0), WAIT_TIMEOUT) << "an auto-reset event once taken";
}

// The plant text goes to the helper as the kind of file to put in place, prefix becomes the
// object's name once the process id is added, and mode decides who may open the owner's object.
struct PlantCase {
    const char* plant;
    const char16_t* prefix;
    unsigned mode;
};

// The prefixes all differ, so the rows never share an object or a file.
const PlantCase kPlantCases[] = {
    {"garbage", u"Global\\kt_pg", kObjectOwnerOnly}, {"garbage", u"Global\\kt_pgs", kObjectEveryone},
    {"garbage", u"Local\\kt_pl", kObjectOwnerOnly},  {"fifo", u"Global\\kt_pf", kObjectOwnerOnly},
    {"fifo", u"Local\\kt_plf", kObjectOwnerOnly},    {"symlink", u"Global\\kt_ps", kObjectOwnerOnly},
    {"hardlink", u"Local\\kt_ph", kObjectOwnerOnly}, {"hardlink", u"Global\\kt_phs", kObjectEveryone},
    {"copy", u"Global\\kt_pc", kObjectOwnerOnly},    {"copy", u"Local\\kt_plc", kObjectOwnerOnly},
};

// Another user puts a file where the owner's object will be (its name is predictable): the owner still
// creates its object at once, and its handles meet on it.
TEST(KernelHostileUser, PlantedFilesDoNotBlockTheOwner) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    const std::string copySource = "/tmp/kt_plant_source_" + std::to_string(::getpid());
    for (std::size_t i = 0; i < std::size(kPlantCases); ++i) {
        const auto& c = kPlantCases[i];
        const std::string pid = std::to_string(::getpid());
        const std::u16string name = c.prefix + std::u16string(pid.begin(), pid.end());
        std::string path;
        {
            // This mutex is made only to learn the path of its file and to copy its bytes, which
            // give the "copy" rows a file with real contents. It goes with the scope, and the name
            // must be free before the planting.
            KernelHandle probe;
            ASSERT_EQ(createMutex(name, false, probe, c.mode), ERROR_SUCCESS) << "row " << i;
            path = objectFilePath(probe);
            kbxtest::writeFileBytes(copySource, kbxtest::readFileBytes(path));
            ::chmod(copySource.c_str(), 0644);
        }
        ASSERT_NE(::access(path.c_str(), F_OK), 0) << "row " << i << ": gone with its handle";
        // The name lies in a folder only its owner writes: nothing can be put there.
        auto planter =
            ChildProcess::startAsOtherUser("kernel_test_helper", {"plant", c.plant, path, copySource});
        // Here the planting itself has to fail. The next test plants in the shared folder, where
        // it has to succeed.
        EXPECT_NE(planter.wait(), 0) << "row " << i << " (" << c.plant << ")";

        KernelHandle mine;
        DWORD r = 0;
        // Created owned by this thread, which the check through the second handle relies on.
        EXPECT_LT(msTaken([&] { r = createMutex(name, true, mine, c.mode); }), 1000) << "row " << i;
        EXPECT_EQ(r, ERROR_SUCCESS) << "row " << i << " (" << c.plant << ")";
        EXPECT_EQ(isPrivateObject(mine), c.mode == kObjectOwnerOnly) << "row " << i;
        KernelHandle again;
        EXPECT_EQ(openMutex(name, again), ERROR_SUCCESS) << "row " << i;
        DWORD other = 0;
        // Another thread has to try, since a mutex is recursive and this thread would get it at
        // once. If the second handle had led to a different, free mutex, the wait would succeed
        // instead of timing out.
        std::thread([&] { other = waitForSingleObject(again, 0); }).join();
        EXPECT_EQ(other, WAIT_TIMEOUT) << "row " << i << ": both handles are the one mutex";
        EXPECT_EQ(releaseMutex(mine), ERROR_SUCCESS) << "row " << i;
        mine.close();
        again.close();
        ::unlink(path.c_str());
        ::unlink((path + ".t").c_str());
    }
    ::unlink(copySource.c_str());
}

// The shared folder's file names of a user's objects are predictable; files planted under all of them
// (every slot) neither block nor slow the user, whose objects live in a folder of its own.
TEST(KernelHostileUser, EverySlotPlantedInTheSharedFolderDoesNotBlockTheOwner) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    const std::string copySource = "/tmp/kt_plant_all_" + std::to_string(::getpid());
    kbxtest::writeFileBytes(copySource, {'x'});
    ::chmod(copySource.c_str(), 0644);
    for (const char16_t* prefix : {u"Local\\kt_all", u"Global\\kt_allg"}) {
        const std::string pid = std::to_string(::getpid());
        const std::u16string name = prefix + std::u16string(pid.begin(), pid.end());
        std::string flat;
        {
            KernelHandle probe;
            ASSERT_EQ(createMutex(name, false, probe), ERROR_SUCCESS);
            // Keeps only the file name and puts it directly under /dev/shm, dropping the user's
            // own folder.
            flat = "/dev/shm/" + std::filesystem::path(objectFilePath(probe)).filename().string();
        }
        // The planted files go even when the test stops early: left behind, every later start on the machine
        // would sweep them.
        struct Planted {
            std::string flat;
            ~Planted() {
                for (int slot = 0; slot < 64; ++slot)
                    ::unlink((slot == 0 ? flat : flat + "." + std::to_string(slot)).c_str());
            }
        } planted{flat};
        // Slot 0 is the bare name and the others add their number, so slot 5 ends in ".5". The
        // destructor above builds the same 64 names and has to stay in step with this loop.
        for (int slot = 0; slot < 64; ++slot) {
            const std::string path = slot == 0 ? flat : flat + "." + std::to_string(slot);
            auto planter =
                ChildProcess::startAsOtherUser("kernel_test_helper", {"plant", "garbage", path, copySource});
            // A planting that failed would leave its slot empty and the test would prove less, so
            // it stops here.
            ASSERT_EQ(planter.wait(), 0) << "slot " << slot;
        }
        KernelHandle mutex;
        DWORD r = 0;
        EXPECT_LT(msTaken([&] { r = createMutex(name, true, mutex); }), 1000);
        EXPECT_EQ(r, ERROR_SUCCESS) << utf8(name);
        EXPECT_EQ(releaseMutex(mutex), ERROR_SUCCESS);
    }
    ::unlink(copySource.c_str());
}

// The user's own folder of objects is another's (its name taken first) and the home folder cannot be written:
// private and "Local\" objects fail with a clear error, and nothing of the user's lands in the shared folder,
// where planted files could block it.
TEST(KernelHostileUser, NoFolderOfTheUsersOwnFailsInsteadOfUsingTheSharedFolder) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    std::string ownFolder;
    {
        // Made only to read from its path which folder holds the user's own objects.
        KernelHandle probe;
        ASSERT_EQ(createMutex(u"Local\\kt_probe", false, probe), ERROR_SUCCESS);
        ownFolder = std::filesystem::path(objectFilePath(probe)).parent_path().string();
    }
    const std::string mine = "-u" + std::to_string(::geteuid()) + ".d";
    // The cuts below remove exactly this ending, so a folder named in another way has to stop the
    // test before a wrong name is made.
    ASSERT_EQ(ownFolder.substr(ownFolder.size() - mine.size()), mine) << ownFolder;
    // Swaps the user number: a folder ending in "-u0.d" gives the same path ending in "-u65534.d".
    const std::string theirs =
        ownFolder.substr(0, ownFolder.size() - mine.size()) + "-u" + std::to_string(65534) + ".d";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0) << theirs << ": taken by another user (root) first";
    const std::string space = std::filesystem::path(ownFolder).filename().string(); // kbx-<space>-u0.d
    const std::string prefix = space.substr(0, space.size() - mine.size()) + "-u65534-";

    // The values are copied into strings because the pointers from getenv may no longer hold them
    // once the environment changes. Later the pointers only tell whether a variable was set at
    // all.
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string cache = savedCache ? savedCache : "";
    ::setenv("HOME", "/nonexistent-kt-home", 1);
    ::unsetenv("XDG_CACHE_HOME");
    const std::string pid = std::to_string(::getpid());
    for (const std::string& name : {"Local\\kt_nofolder_" + pid, "Global\\kt_nofolderg_" + pid}) {
        // The child inherits the environment as it is at this moment, so the changes come before
        // the start and the restoring after the last child. The loop uses EXPECT so that a failure
        // cannot skip the restoring.
        auto child = ChildProcess::startAsOtherUser("kernel_test_helper", {"create-private", name});
        EXPECT_EQ(child.wait(), int(ERROR_CANNOT_MAKE)) << name;
    }
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
    if (savedCache)
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
        const std::string file = e.path().filename().string();
        // A result of 0 from this search means that the name begins with the prefix, that is, a
        // file of user 65534 in this name space.
        EXPECT_NE(file.rfind(prefix, 0), 0u) << file << ": the user's object in the shared folder";
        if (file.rfind(prefix, 0) == 0)
            ::unlink(e.path().c_str());
    }
    ::rmdir(theirs.c_str());
}

// A shared object's holder ended without closing and its file belongs to a user the next one cannot remove
// files of: the name still works for that next user.
TEST(KernelHostileUser, StaleFileNobodyMayRemoveDoesNotBlockTheName) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    const auto name = uniqueName(u"stale"), ready = uniqueName(u"staleready");
    KernelHandle readyEv;
    ASSERT_EQ(createEvent(ready, false, false, readyEv, kObjectEveryone), ERROR_SUCCESS);
    // Runs as the current user, root, unlike the helpers below, so its file belongs to someone
    // whose files user 65534 cannot remove.
    auto holder = ChildProcess::start("kernel_test_helper", {"hold-mutex", utf8(name), utf8(ready)});
    ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0);
    holder.killHard();
    holder.wait();
    // The second turn shows that the first one has not left the name blocked for the next create.
    for (int i = 0; i < 2; ++i) {
        auto next = ChildProcess::startAsOtherUser("kernel_test_helper", {"create-take", utf8(name)});
        EXPECT_EQ(next.wait(), 0) << "create " << i;
    }
}

// Another user holds a shared mutex: a timed wait ends in its time, and the mutex comes abandoned when that
// user's process is killed.
TEST(KernelHostileUser, TimeOutsAndAbandonmentAcrossUsers) {
    SKIP_WITHOUT_OTHER_USER();
    TempRoot root;
    const auto name = uniqueName(u"xuser"), ready = uniqueName(u"xuserready");
    KernelHandle readyEv, m;
    ASSERT_EQ(createEvent(ready, false, false, readyEv, kObjectEveryone), ERROR_SUCCESS);
    ASSERT_EQ(createMutex(name, false, m, kObjectEveryone), ERROR_SUCCESS);
    auto holder =
        ChildProcess::startAsOtherUser("kernel_test_helper", {"hold-mutex", utf8(name), utf8(ready)});
    ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0);
    DWORD w = 0;
    const long taken = msTaken([&] { w = waitForSingleObject(m, 100); });
    EXPECT_EQ(w, WAIT_TIMEOUT);
    // Five milliseconds of slack below the 100 asked for; a wait that returned at once would fail
    // here.
    EXPECT_GE(taken, 95);
    EXPECT_LT(taken, 1000);
    // The child is not reaped until its object is destroyed at the end of the test, so the wait
    // below must see the death without that.
    holder.killHard();
    EXPECT_EQ(waitForSingleObject(m, 5000), WAIT_ABANDONED);
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
}

// Without KBX_ROOT, "Global\" names are one object for every user of the machine; "Local\" ones are not.
TEST(KernelAccess, GlobalNamesAreMachineWideWithoutRoot) {
    SKIP_WITHOUT_OTHER_USER();
    const char* saved = std::getenv("KBX_ROOT");
    const std::string previous = saved ? saved : "";
    ::unsetenv("KBX_ROOT");
    const auto global = uniqueName(u"machine");
    const std::string pid = std::to_string(::getpid());
    // Built by hand because uniqueName puts "Global\" in front.
    const std::u16string local = u"Local\\kt_machine_" + std::u16string(pid.begin(), pid.end());
    {
        KernelHandle g, l;
        ASSERT_EQ(createEvent(global, true, false, g, kObjectEveryone), ERROR_SUCCESS);
        ASSERT_EQ(createEvent(local, true, false, l, kObjectEveryone), ERROR_SUCCESS);
        EXPECT_EQ(objectFilePath(g).rfind("/dev/shm/kbx-m-root.d/kbx-m-g-", 0), 0u)
            << "root's, in the folder only root writes: " << objectFilePath(g);
        auto other = ChildProcess::startAsOtherUser("kernel_test_helper", {"open", "event", utf8(global)});
        EXPECT_EQ(other.wait(), int(ERROR_SUCCESS));
        auto otherLocal =
            ChildProcess::startAsOtherUser("kernel_test_helper", {"open", "event", utf8(local)});
        // Although this event is open to everyone, the other user's "Local\" space is a different
        // one, so the answer is not found rather than access denied.
        EXPECT_EQ(otherLocal.wait(), int(ERROR_FILE_NOT_FOUND));
    }
    // If the variable was not set before, leaving it unset is already the old state.
    if (saved)
        ::setenv("KBX_ROOT", previous.c_str(), 1);
}

// --- many processes ---------------------------------------------------------------------------------

TEST(KernelObjectNames, AnyNumberOfProcessesHoldOneObject) {
    TempRoot root;
    constexpr int kProcesses = 72;
    const auto name = uniqueName(u"many"), marks = uniqueName(u"manymarks"), go = uniqueName(u"manygo");
    KernelHandle m, map, goEv;
    ASSERT_EQ(createMutex(name, false, m), ERROR_SUCCESS);
    // One byte for each process: child i marks byte i, so no two of them write to the same place.
    ASSERT_EQ(createFileMapping(marks, kProcesses, map), ERROR_SUCCESS);
    // Manual reset, so that a single set releases all the children; an auto-reset event would let
    // only one go.
    ASSERT_EQ(createEvent(go, true, false, goEv), ERROR_SUCCESS);
    MappedView v;
    ASSERT_EQ(mapViewOfFile(map, 0, v), ERROR_SUCCESS);
    // Growing the vector moves its elements. The move empties the old object, so its destructor
    // does not kill the child that now belongs to the new one.
    std::vector<ChildProcess> children;
    for (int i = 0; i < kProcesses; ++i)
        children.push_back(ChildProcess::start(
            "kernel_test_helper", {"attach", utf8(name), utf8(marks), std::to_string(i), utf8(go)}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto marked = [&] {
        return std::count_if(v.data(), v.data() + kProcesses, [](std::uint8_t b) { return b != 0; });
    };
    // The wait has a deadline, and when it passes the loop below still runs and names the children
    // that are missing.
    while (marked() < kProcesses && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_EQ(v.data()[i], 1) << "process " << i << " (1: opened, 2: refused, 0: not there)";
    m.close();
    KernelHandle again;
    // Has to come before the go event is set, because the children may end after it and take the
    // last handles with them.
    EXPECT_EQ(openMutex(name, again), ERROR_SUCCESS) << "the children still hold it";
    setEvent(goEv);
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_EQ(children[std::size_t(i)].wait(), 0) << "process " << i;
}

} // namespace
