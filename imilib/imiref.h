// Reference-counted library objects, their class descriptors and the smart pointer.
#pragma once

#include <thread>
#include <utility>

// Debug builds check the one-thread rule below at every count change.
#if !defined(NDEBUG) && !defined(IMI_CHECK_OWNER_THREAD)
#define IMI_CHECK_OWNER_THREAD 1
#endif

namespace IMILib {

// Ends the program with a message naming the class of a library object that
// a thread other than its owner counted (debug builds only).
[[noreturn]] void ImiOwnerThreadViolated(const char* className);

// A class descriptor of our own: a class test that does not need RTTI.
struct CImiRuntimeClass {
    const char* name;
    const CImiRuntimeClass* base;

    constexpr CImiRuntimeClass(const char* n, const CImiRuntimeClass* b) : name(n), base(b) {}
    CImiRuntimeClass(const CImiRuntimeClass&) = delete;
    CImiRuntimeClass& operator=(const CImiRuntimeClass&) = delete;
};

// Declares a class's descriptor and its GetRuntimeClass override.
#define IMI_DECLARE_RUNTIME_CLASS(cls, basecls)                                                              \
public:                                                                                                      \
    static constexpr ::IMILib::CImiRuntimeClass kRuntimeClass{"IMILib::" #cls, &basecls::kRuntimeClass};     \
    const ::IMILib::CImiRuntimeClass* GetRuntimeClass() const override                                       \
    {                                                                                                        \
        return &kRuntimeClass;                                                                               \
    }

#define IMI_RUNTIME_CLASS(cls) (&cls::kRuntimeClass)

// Base of every shared library object. The count is a plain integer: a
// library object belongs to the thread that made it (the user-interface
// thread, for the program's own), and so do the objects it shares, such as
// the tag registry's nodes. Only that thread may take or drop a reference;
// a debug build checks it at every AddRef and Release and ends the program
// when another thread does.
class CImiRefCounted {
public:
    static constexpr CImiRuntimeClass kRuntimeClass{"IMILib::CImiRefCounted", nullptr};

    CImiRefCounted() = default;
    // A copy is a new object: it never inherits the other's owners.
    CImiRefCounted(const CImiRefCounted&) : m_refCount(0) {}
    CImiRefCounted& operator=(const CImiRefCounted&) { return *this; }

    virtual const CImiRuntimeClass* GetRuntimeClass() const { return &kRuntimeClass; }
    virtual ~CImiRefCounted() = default;

    void AddRef()
    {
        CheckOwnerThread();
        ++m_refCount;
    }
    void Release()
    {
        CheckOwnerThread();
        if (--m_refCount == 0)
            delete this;
    }
    int GetRefCount() const { return m_refCount; }

    // The calling thread takes the object over from the thread that made it,
    // which hands it over whole (it keeps no reference to it or to anything
    // it shares) and behind a lock or a join that orders the two.
    void TakeOwnership()
    {
#ifdef IMI_CHECK_OWNER_THREAD
        m_owner = std::this_thread::get_id();
#endif
    }

    bool IsClass(const CImiRuntimeClass* rc) const
    {
        return GetRuntimeClass() == rc;
    }
    bool IsKindOf(const CImiRuntimeClass* rc) const
    {
        for (const CImiRuntimeClass* c = GetRuntimeClass(); c; c = c->base)
            if (c == rc)
                return true;
        return false;
    }

private:
    void CheckOwnerThread() const
    {
#ifdef IMI_CHECK_OWNER_THREAD
        if (m_owner != std::this_thread::get_id())
            ImiOwnerThreadViolated(GetRuntimeClass()->name);
#endif
    }

    int m_refCount = 0;
#ifdef IMI_CHECK_OWNER_THREAD
    std::thread::id m_owner = std::this_thread::get_id();
#endif
};

// Intrusive smart pointer owning one reference.
template <class T>
class CImiRef {
public:
    CImiRef() = default;
    CImiRef(std::nullptr_t) {}
    CImiRef(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CImiRef(const CImiRef& other) : CImiRef(other.m_p) {}
    CImiRef(CImiRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    CImiRef(const CImiRef<U>& other) : CImiRef(static_cast<T*>(other.Get()))
    {}
    ~CImiRef() { Reset(); }

    CImiRef& operator=(T* p)
    {
        // Take the new reference first: p may be kept alive only by the old object.
        if (p)
            p->AddRef();
        T* old = std::exchange(m_p, p);
        if (old)
            old->Release();
        return *this;
    }
    CImiRef& operator=(const CImiRef& other) { return *this = other.m_p; }
    CImiRef& operator=(CImiRef&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_p, std::exchange(other.m_p, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }
    template <class U>
    CImiRef& operator=(const CImiRef<U>& other)
    {
        return *this = static_cast<T*>(other.Get());
    }

    void Reset()
    {
        if (T* old = std::exchange(m_p, nullptr))
            old->Release();
    }

    // Creates a new T on an empty pointer.
    void CreateInstance() { *this = new T(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    operator T*() const { return m_p; }
    bool IsEmpty() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Downcast after an IsClass/IsKindOf test; null when the object is of another class.
template <class T, class U>
T* ImiDynamicCast(U* p)
{
    return (p && p->IsKindOf(IMI_RUNTIME_CLASS(T))) ? static_cast<T*>(p) : nullptr;
}

} // namespace IMILib
