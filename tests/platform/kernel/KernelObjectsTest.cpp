#include "ChildProcess.h"
#include "TempRoot.h"

#include "platform/kernel/KernelObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace platform;
using kbxtest::ChildProcess;
using kbxtest::TempRoot;

namespace {

// Names used by one test: unique per test program run so that leftovers of an earlier crash never meet.
std::u16string uniqueName(const char16_t* base) {
    const std::string pid = std::to_string(::getpid());
    return std::u16string(u"Global\\kt_") + base + u"_" + std::u16string(pid.begin(), pid.end());
}

std::string utf8(const std::u16string& s) {
    return std::string(s.begin(), s.end()); // names in these tests are ASCII
}

// --- creating and opening by name -----------------------------------------------------------------

enum class Op { CreateMutex, OpenMutex, CreateEvent, OpenEvent, OpenMapping };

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
    return ERROR_INVALID_FUNCTION;
}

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
        KernelHandle a, b;
        DWORD first = run(c.first, c.firstName, a);
        ASSERT_TRUE(first == ERROR_SUCCESS) << "row " << i << " (" << c.source << "): first call " << first;
        DWORD second = run(c.second, c.secondName, b);
        EXPECT_EQ(second, c.expected) << "row " << i << " (" << c.source << ")";
        EXPECT_EQ(GetLastError(), c.expected) << "row " << i;
        EXPECT_EQ(b.valid(), c.expected == ERROR_SUCCESS || c.expected == ERROR_ALREADY_EXISTS)
            << "row " << i;
    }
}

TEST(KernelObjectNames, GoneWithTheLastHandle) {
    TempRoot root;
    const auto name = uniqueName(u"last");
    KernelHandle a, b;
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
    EXPECT_EQ(waitForSingleObject(c, 0), WAIT_TIMEOUT);
}

TEST(KernelObjectNames, RootsDoNotMeet) {
    TempRoot first;
    KernelHandle a;
    ASSERT_EQ(createMutex(u"Global\\SameName", false, a), ERROR_SUCCESS);
    TempRoot second;
    KernelHandle b;
    EXPECT_EQ(openMutex(u"Global\\SameName", b), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(createMutex(u"Global\\SameName", false, b), ERROR_SUCCESS);
}

TEST(KernelObjectNames, TooLongAndEmptyNames) {
    TempRoot root;
    KernelHandle h;
    EXPECT_EQ(createMutex(std::u16string(261, u'x'), false, h), ERROR_FILENAME_EXCED_RANGE);
    ASSERT_EQ(createMutex(std::u16string(260, u'y'), false, h), ERROR_SUCCESS) << "MAX_PATH characters fit";
    KernelHandle again;
    EXPECT_EQ(openMutex(std::u16string(260, u'Y'), again), ERROR_SUCCESS);
    h.close();
    again.close();
    EXPECT_EQ(createMutex(u"Global\\", false, h), ERROR_INVALID_NAME);
    EXPECT_EQ(openMutex(u"", h), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(h.valid());
}

// --- events -----------------------------------------------------------------------------------------

TEST(KernelEvents, ManualStaysSetAutoResetsOnce) {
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
        setEvent(in);
        ASSERT_EQ(waitForSingleObject(out, 10000), WAIT_OBJECT_0) << "round " << i;
    }
    EXPECT_EQ(child.wait(), 0);
}

// --- mutexes ----------------------------------------------------------------------------------------

TEST(KernelMutexes, RecursiveAndOwnedByOneThread) {
    KernelHandle m;
    ASSERT_EQ(createMutex(u"", true, m), ERROR_SUCCESS);
    EXPECT_EQ(waitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD other = 0, otherRelease = 0;
    std::thread([&] {
        other = waitForSingleObject(m, 0);
        otherRelease = releaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_EQ(otherRelease, ERROR_NOT_OWNER);
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS);
    EXPECT_EQ(releaseMutex(m), ERROR_NOT_OWNER) << "released as often as taken";
    std::thread([&] { other = waitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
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
    EXPECT_EQ(waitForMultipleObjects(both, true, 30), WAIT_TIMEOUT);
    const KernelHandle* evOnly[] = {&ev};
    EXPECT_EQ(waitForMultipleObjects(evOnly, true, 0), WAIT_OBJECT_0) << "the auto event was not consumed";
    setEvent(ev);
    release = true;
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
    EXPECT_EQ(waitForMultipleObjects(all, false, 0), WAIT_OBJECT_0 + 1);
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
    for (int allMode = 0; allMode < 2; ++allMode) {
        const auto name = uniqueName(allMode ? u"killedAll" : u"killed");
        KernelHandle readyEv, m, other;
        ASSERT_EQ(createEvent(ready, false, false, readyEv), ERROR_SUCCESS);
        ASSERT_EQ(createMutex(name, false, m), ERROR_SUCCESS);
        ASSERT_EQ(createEvent(u"", true, true, other), ERROR_SUCCESS);
        auto child = ChildProcess::start("kernel_test_helper", {"hold-mutex", utf8(name), utf8(ready)});
        ASSERT_TRUE(child.started());
        ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0) << "mode " << allMode;
        EXPECT_EQ(waitForSingleObject(m, 50), WAIT_TIMEOUT) << "mode " << allMode << ": the child owns it";
        child.killHard();
        if (allMode) {
            const KernelHandle* both[] = {&other, &m};
            EXPECT_EQ(waitForMultipleObjects(both, true, 5000), WAIT_ABANDONED_0 + 1);
        } else {
            EXPECT_EQ(waitForSingleObject(m, 5000), WAIT_ABANDONED);
        }
        EXPECT_EQ(releaseMutex(m), ERROR_SUCCESS) << "mode " << allMode;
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
    ASSERT_EQ(createFileMapping(name, 100, b), ERROR_ALREADY_EXISTS);
    MappedView va, vb;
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
    c.close();
    va.unmap();
    vb.unmap();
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
        KernelHandle m;
        ASSERT_EQ(openFileMapping(name, m), ERROR_SUCCESS);
        MappedView v;
        ASSERT_EQ(mapViewOfFile(m, 0, v), ERROR_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<const char*>(v.data()), "alive");
    }
    child.killHard();
    child.wait();
    KernelHandle m;
    EXPECT_EQ(openFileMapping(name, m), ERROR_FILE_NOT_FOUND);
}

// --- access -----------------------------------------------------------------------------------------

TEST(KernelAccess, FilePermissionsDecideWhoMayOpen) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    TempRoot root;
    const auto mine = uniqueName(u"mine"), shared = uniqueName(u"shared");
    KernelHandle a, b;
    ASSERT_EQ(createMutex(mine, false, a, kObjectOwnerOnly), ERROR_SUCCESS);
    ASSERT_EQ(createMutex(shared, false, b, kObjectEveryone), ERROR_SUCCESS);
    auto denied = ChildProcess::start("kernel_test_helper", {"open-as", "65534", "mutex", utf8(mine)});
    EXPECT_EQ(denied.wait(), int(ERROR_ACCESS_DENIED));
    auto allowed = ChildProcess::start("kernel_test_helper", {"open-as", "65534", "mutex", utf8(shared)});
    EXPECT_EQ(allowed.wait(), int(ERROR_SUCCESS));
}

} // namespace

namespace {

TEST(KernelAccess, OwnerOnlyObjectIsNeverAnotherUsersObject) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    TempRoot root;
    const auto name = uniqueName(u"squat"), ready = uniqueName(u"squatready");
    KernelHandle readyEv;
    ASSERT_EQ(createEvent(ready, false, false, readyEv, kObjectEveryone), ERROR_SUCCESS);
    auto squatter = ChildProcess::start("kernel_test_helper", {"squat-as", "65534", utf8(name), utf8(ready)});
    ASSERT_EQ(waitForSingleObject(readyEv, 10000), WAIT_OBJECT_0);
    KernelHandle mine;
    EXPECT_EQ(createEvent(name, true, false, mine, kObjectOwnerOnly), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(mine.valid());
    KernelHandle shared;
    EXPECT_EQ(createEvent(name, true, false, shared, kObjectEveryone), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(isPrivateObject(shared));
    KernelHandle own;
    ASSERT_EQ(createEvent(uniqueName(u"own"), true, false, own, kObjectOwnerOnly), ERROR_SUCCESS);
    EXPECT_TRUE(isPrivateObject(own));
}

} // namespace
