// One typed tag value: the interface shared by every value kind.
#pragma once

#include <cstdint>
#include <string>

#include "imilib/imiref.h"
#include "imilib/imitypes.h"

namespace IMILib {

class CImiVar : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CImiVar, CImiRefCounted)
public:
    explicit CImiVar(CImiType type = CImiType()) : m_type(type) {}
    CImiVar(const CImiVar&) = default;
    CImiVar& operator=(const CImiVar&) = default;

    CImiType GetType() const { return m_type; }

    virtual bool IsValid() const = 0;
    virtual CImiRef<CImiVar> Clone() const = 0;
    // Copies into the target's object in place when it is of exactly this kind,
    // otherwise replaces the target by a clone.
    virtual void CopyTo(CImiRef<CImiVar>& target) const = 0;
    virtual int GetCount() const = 0;
    virtual int GetSize() const = 0;
    // Negative, 0 or positive; a total order over all kinds (sorting relies on it).
    virtual int Compare(const CImiVar* other) const = 0;
    virtual bool GetElement(int* value, int index) const = 0;
    virtual bool SetElement(int value, int index) = 0;
    virtual bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) = 0;
    virtual bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const = 0;
    virtual bool ToString(std::string& text, int maxCount) const = 0;
    virtual bool FromString(const std::string& text, int maxCount) = 0;
    virtual bool ToDisplayString(std::string& text) const = 0;

protected:
    CImiType m_type;
};

using CImiVarRef = CImiRef<CImiVar>;

} // namespace IMILib
