// Reference-counted library objects, their class descriptors and the smart pointer.
#pragma once

#include <utility>

namespace IMILib {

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

// Base of every shared library object. The count is a plain integer: library
// objects live on the user-interface thread only.
class CImiRefCounted {
public:
    static constexpr CImiRuntimeClass kRuntimeClass{"IMILib::CImiRefCounted", nullptr};

    CImiRefCounted() = default;
    // A copy is a new object: it never inherits the other's owners.
    CImiRefCounted(const CImiRefCounted&) : m_refCount(0) {}
    CImiRefCounted& operator=(const CImiRefCounted&) { return *this; }

    virtual const CImiRuntimeClass* GetRuntimeClass() const { return &kRuntimeClass; }
    virtual ~CImiRefCounted() = default;

    void AddRef() { ++m_refCount; }
    void Release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    int GetRefCount() const { return m_refCount; }

    bool IsClass(const CImiRuntimeClass* rc) const { return GetRuntimeClass() == rc; }
    bool IsKindOf(const CImiRuntimeClass* rc) const
    {
        for (const CImiRuntimeClass* c = GetRuntimeClass(); c; c = c->base)
            if (c == rc)
                return true;
        return false;
    }

private:
    int m_refCount = 0;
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
