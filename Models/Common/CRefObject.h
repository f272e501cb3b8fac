#pragma once
// CRefObject: the reference-counted base of label objects and edit commands. The count starts at 1, held by
// whoever made the object; the release that takes it from 1 destroys the object. RefPtr holds such a
// reference, so that no owner pairs addRef and release by hand. Single-threaded: labels, their objects and
// the commands holding them live on the user-interface thread, so the count is a plain counter, not atomic.

#include <cstdint>
#include <utility>

class CRefObject {
public:
    CRefObject() = default;
    CRefObject(const CRefObject&) = delete;
    CRefObject& operator=(const CRefObject&) = delete;
    virtual ~CRefObject() = default;
    // Diagnostic dump of label objects; nothing by default.
    virtual void dump() {}

    void addRef() { ++refCount_; }
    // Nothing at a count of 0; the last release deletes the object.
    void release() {
        if (refCount_ == 0)
            return;
        if (--refCount_ == 0)
            delete this;
    }
    std::uint32_t refCount() const { return refCount_; }

private:
    std::uint32_t refCount_ = 1; // not atomic: one thread only
};

// An intrusive reference to a CRefObject (or a class derived from it).
template <typename T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_)
            object_->addRef();
    }
    template <typename U> RefPtr(const RefPtr<U>& other) : object_(other.get()) {
        if (object_)
            object_->addRef();
    }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Takes over a reference the caller already holds, such as the one a new object is made with.
    static RefPtr adopt(T* object) {
        RefPtr p;
        p.object_ = object;
        return p;
    }
    // Takes a reference of its own on an object that someone else keeps alive.
    static RefPtr share(T* object) {
        if (object)
            object->addRef();
        return adopt(object);
    }

    void reset() {
        if (object_)
            std::exchange(object_, nullptr)->release();
    }
    // Gives the held reference to the caller, who must release it.
    T* detach() { return std::exchange(object_, nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.object_ == b.object_; }

private:
    T* object_ = nullptr;
};

// Makes an object with its first reference held by the returned pointer.
template <typename T, typename... Args> RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}
